#include "tinbox/TinboxPropertyManager.h"

#include "core/File.h"
#include "core/Log.h"
#include "platform/system/files.h"
#include "tinbox/TextFileWriter.h"
#include "tinbox/XmlDocument.h"

#include <fstream>
#include <iterator>
#include <map>
#include <memory>

namespace quarn::tinbox {

namespace {

using Counters = std::map<std::string, int>;

void bind_node(properties::PropertyManager& manager, const xml::Node& top, const std::string& top_parent,
               Counters& counters)
{
    // Depth first in document order, without recursion.
    std::vector<std::pair<const xml::Node*, std::string>> pending{{&top, top_parent}};
    while (!pending.empty()) {
        auto [node, parent] = pending.back();
        pending.pop_back();
        std::string path = parent.empty() ? node->name : parent + "/" + node->name;
        if (!path.empty() && path.back() == '.')
            path += std::to_string(++counters[path]);
        if (!node->attributes.empty()) {
            auto group = std::make_shared<properties::Properties>(path);
            manager.groups()[path] = group;
            for (const xml::Attribute& attribute : node->attributes)
                group->add_property(std::make_shared<properties::Property>(attribute.name, attribute.value));
        }
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            if (*it)
                pending.emplace_back(it->get(), path);
    }
}

struct Element {
    properties::Properties* group = nullptr;
    std::map<std::string, std::unique_ptr<Element>> children;
};

std::string indent(int depth)
{
    return std::string(static_cast<std::size_t>(depth) * 2, ' ');
}

// The written name: the component cut after its first dot, the dot kept.
std::string element_name(const std::string& component)
{
    const std::size_t dot = component.find('.');
    return dot == std::string::npos ? component : component.substr(0, dot + 1);
}

void write_element(std::string& out, const std::string& component, const Element& element, int depth)
{
    const std::string name = element_name(component);
    out += indent(depth) + "<" + name;
    if (element.group) {
        out += "\r\n";
        for (const properties::Property* property : element.group->property_list())
            out += indent(depth + 1) + property->name + "=\"" + escape_xml(property->value) + "\"\r\n";
        out += indent(depth);
    }
    // Elements whose name is empty are left out with all below them.
    std::vector<std::pair<const std::string*, const Element*>> children;
    for (const auto& [child_name, child] : element.children)
        if (!child_name.empty())
            children.emplace_back(&child_name, child.get());
    if (children.empty())
        out += "/";
    out += ">";
    for (const auto& [child_name, child] : children) {
        out += "\r\n";
        write_element(out, *child_name, *child, depth + 1);
    }
    if (!children.empty())
        out += "\r\n" + indent(depth) + "</" + name + ">";
}

} // namespace

TinboxPropertyManager::~TinboxPropertyManager()
{
    save_if_changed();
}

bool TinboxPropertyManager::load(const char* path)
{
    xml::Document document;
    if (!path || !document.load(path))
        return false;
    Counters counters;
    for (const xml::NodePtr& node : document.nodes())
        if (node)
            bind_node(*this, *node, std::string(), counters);
    return true;
}

std::string TinboxPropertyManager::to_xml() const
{
    Element root;
    for (const auto& [path, group] : groups()) {
        Element* element = &root;
        std::size_t start = 0;
        for (;;) {
            const std::size_t slash = path.find('/', start);
            const std::string component =
                path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            std::unique_ptr<Element>& child = element->children[component];
            if (!child)
                child = std::make_unique<Element>();
            element = child.get();
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
        element->group = group.get();
    }
    std::string out = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n\r\n";
    for (const auto& [component, element] : root.children) {
        if (component.empty())
            continue;
        write_element(out, component, *element, 0);
        out += "\r\n\r\n";
    }
    return out;
}

void TinboxPropertyManager::save(const char* path)
{
    if (!path || !*path)
        return;
    try {
        const std::string text = to_xml();
        const std::string target = platform::native_path(path);
        if (platform::is_read_only(target))
            platform::set_read_only(target, false);
        create_directories_for(target.c_str());
        // One previous copy is kept beside the file.
        const std::string backup = target + ".bak";
        if (platform::is_file(target)) {
            std::ifstream in(target, std::ios::binary);
            const std::string previous((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (in.bad() || !write_file_atomically(backup, previous))
                log_text(default_warning_log, "Cannot keep a copy of the property file as ") << backup << '\n';
        }
        if (!write_file_atomically(target, text))
            log_text(default_error_log, "Cannot write the property file ") << target << '\n';
    } catch (const std::exception& e) {
        log_text(default_error_log, "Cannot write the property file: ") << e.what() << '\n';
    }
}

} // namespace quarn::tinbox
