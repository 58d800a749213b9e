/*
 * Builds a tree of shared Node objects from the engine's XML parser and searches it. read_node and
 * the Node destructor use explicit stacks instead of recursion, so deep nesting does not grow the
 * call stack. read_node also caps nesting at max_node_depth. Document::load collects top-level
 * trees until read_node returns null.
 */
#include "tinbox/XmlDocument.h"

#include "core/Log.h"
#include "engine/resources/XMLParser.h"

#include <sstream>

namespace quarn::tinbox::xml {

Node::~Node()
{
    // Children are detached into a list, and a uniquely owned node gives up its own children
    // before it is freed, so no destructor runs down a deep chain. A node still shared elsewhere
    // keeps its subtree.
    NodeList pending = std::move(children);
    while (!pending.empty()) {
        NodePtr node = std::move(pending.back());
        pending.pop_back();
        if (node && node.use_count() == 1) {
            for (NodePtr& child : node->children)
                pending.push_back(std::move(child));
            node->children.clear();
        }
    }
}

const std::string* Node::attribute(const std::string& attribute_name) const
{
    const auto it = attributes.find(Attribute(attribute_name));
    return it == attributes.end() ? nullptr : &it->value;
}

namespace {

NodePtr make_node(const Zesty::XMLElement& element)
{
    auto node = std::make_shared<Node>(element.Value);
    for (const auto& [name, value] : element.Attributes)
        node->attributes.insert(Attribute(name, value));
    return node;
}

} // namespace

NodePtr read_node(Zesty::XMLParser& reader, Node* parent)
{
    Zesty::XMLElement element;
    while (reader.NextElement(&element)) {
        switch (element.Type) {
        case Zesty::XMLElement::TYPE_START: {
            NodePtr top = make_node(element);
            // The open elements below top, innermost last.
            std::vector<Node*> open{top.get()};
            // Each start opens a child of the innermost open element, text replaces that element's
            // text (the last text wins), and an end closes it. The loop ends once the end of top
            // is read.
            while (!open.empty() && reader.NextElement(&element)) {
                Node* current = open.back();
                if (element.Type == Zesty::XMLElement::TYPE_START) {
                    // At the limit the reader is drained and top is returned with what was built,
                    // so the caller's next read_node finds nothing.
                    if (static_cast<int>(open.size()) >= max_node_depth) {
                        log_text(default_error_log, "XML elements nested too deeply in ")
                            << reader.GetFileName() << '\n';
                        // The rest of the file is not read.
                        while (reader.NextElement(&element)) {
                        }
                        break;
                    }
                    NodePtr child = make_node(element);
                    current->children.push_back(child);
                    open.push_back(child.get());
                } else if (element.Type == Zesty::XMLElement::TYPE_ELEMENT) {
                    current->text = element.Value;
                } else if (element.Type == Zesty::XMLElement::TYPE_END) {
                    open.pop_back();
                }
            }
            return top;
        }
        case Zesty::XMLElement::TYPE_ELEMENT:
            if (parent)
                parent->text = element.Value;
            break;
        // An end before any start returns null, which stops the loop in Document::load.
        case Zesty::XMLElement::TYPE_END:
            return nullptr;
        default:
            break;
        }
    }
    return nullptr;
}

Document::Document(const std::string& file_name)
{
    if (!file_name.empty())
        load(file_name);
}

bool Document::load(const std::string& file_name)
{
    // Cleared first, so a failed load leaves no nodes.
    nodes_.clear();
    if (file_name.empty())
        return false;
    Zesty::XMLParser reader;
    try {
        if (!reader.OpenFile(file_name))
            return false;
    } catch (...) {
        return false;
    }
    while (NodePtr node = read_node(reader, nullptr))
        nodes_.push_back(std::move(node));
    // A parse error is logged but the result is still true, keeping the nodes read before it.
    if (reader.HasFailed())
        log_reader_error(reader);
    return true;
}

NodePtr find_node(const NodeList& nodes, const std::string& path)
{
    // Backslashes count as separators: "ui\menu/ok" looks for ui, then menu among its children,
    // then ok.
    std::string normal = path;
    for (char& c : normal)
        if (c == '\\')
            c = '/';
    const NodeList* level = &nodes;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = normal.find('/', start);
        const std::string segment =
            normal.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        NodePtr found;
        // An empty segment, from a leading, doubled or trailing slash, matches nothing. At each
        // level the first node with the name is taken.
        if (!segment.empty()) {
            for (const NodePtr& node : *level) {
                if (node && node->name == segment) {
                    found = node;
                    break;
                }
            }
        }
        if (!found || slash == std::string::npos)
            return found;
        level = &found->children;
        start = slash + 1;
    }
}

int parse_int_list(const std::string& text, std::vector<int>& out, int max_count)
{
    out.clear();
    std::istringstream in(text);
    while (static_cast<int>(out.size()) < max_count) {
        int value = 0;
        if (!(in >> value))
            break;
        out.push_back(value);
        // One character after each number is swallowed as a separator: "3,4" gives [3, 4] and
        // "3;x" gives [3].
        char separator = 0;
        in >> separator;
    }
    return static_cast<int>(out.size());
}

void log_reader_error(const Zesty::XMLParser& reader)
{
    log_text(default_error_log, "XML error in ")
        << reader.GetFileName() << " at line " << reader.GetCurrentLine() << ": " << reader.GetErrorText()
        << '\n';
}

} // namespace quarn::tinbox::xml
