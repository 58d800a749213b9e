#pragma once
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Zesty {
class XMLParser;
}

namespace quarn::tinbox::xml {

// One attribute of a node; ordered by name alone, so that a node's set holds one per
// name and can be searched with Attribute(name).
class Attribute {
public:
    explicit Attribute(std::string name, std::string value = {})
        : name(std::move(name)), value(std::move(value))
    {
    }

    bool operator<(const Attribute& other) const { return name < other.name; }

    std::string name;
    std::string value;
};

class Node;
using NodePtr = std::shared_ptr<Node>;
using NodeList = std::vector<NodePtr>;

class Node {
public:
    explicit Node(std::string name) : name(std::move(name)) {}
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    // Takes the subtree apart without recursion, so a deep tree cannot exhaust the stack.
    ~Node();

    // The attribute's value, or null when the node has none of that name.
    const std::string* attribute(const std::string& attribute_name) const;

    std::string name;
    std::string text;
    std::set<Attribute> attributes;
    NodeList children;
};

// Deeper elements are not read: the file's reading stops there, as at a reader error.
constexpr int max_node_depth = 4096;

// Reads the next element with everything below it. Null at an end tag, at the end of the
// file or at a reader error; a text met first is given to the parent.
NodePtr read_node(Zesty::XMLParser& reader, Node* parent);

// Every top-level element of one XML file.
class Document {
public:
    Document() = default;
    // Loads the file when the name is not empty.
    explicit Document(const std::string& file_name);

    // Clears, then reads the file. False for an empty name or a file that cannot be
    // opened; a file that breaks off keeps what was read (the fault is logged) and
    // returns true.
    bool load(const std::string& file_name);

    NodeList& nodes() { return nodes_; }
    const NodeList& nodes() const { return nodes_; }

private:
    NodeList nodes_;
};

// Follows the path's names ('/' or '\' between them) from the list down through the
// children; null when a name is missing or a segment is empty.
NodePtr find_node(const NodeList& nodes, const std::string& path);

// Reads up to max_count integers, each followed by one separator character (white space
// before a number or a separator is skipped). Clears out; returns the count read.
int parse_int_list(const std::string& text, std::vector<int>& out, int max_count);

// Logs the reader's error with the file name and line on the default error channel.
void log_reader_error(const Zesty::XMLParser& reader);

} // namespace quarn::tinbox::xml

namespace quarn {
// The game names the readers xml:: from its own namespace, as it does screens:: and io::.
namespace xml = tinbox::xml;
} // namespace quarn
