#include "tinbox/PropertyFileWriter.h"

#include "core/Properties.h"
#include "tinbox/TextFileWriter.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace quarn::tinbox {

namespace {

struct Element {
    const properties::Properties* group = nullptr;
    std::map<std::string, std::unique_ptr<Element>> children;
};

// The running number of a component "stem.N" (N decimal, no leading zero, at least 1);
// 0 when the component has none.
int running_number(const std::string& component)
{
    const std::size_t dot = component.rfind('.');
    if (dot == std::string::npos || dot + 1 >= component.size() || component[dot + 1] == '0')
        return 0;
    const std::size_t digits = component.size() - dot - 1;
    if (digits > 9)
        return 0;
    int number = 0;
    for (std::size_t i = dot + 1; i < component.size(); ++i) {
        const char c = component[i];
        if (c < '0' || c > '9')
            return 0;
        number = number * 10 + (c - '0');
    }
    return number;
}

// "stem." for a component with a running number, else the component itself.
std::string numbered_stem(const std::string& component)
{
    if (running_number(component) == 0)
        return component;
    return component.substr(0, component.rfind('.') + 1);
}

struct Child {
    std::string name; // as written
    int number;       // order among the same written name
    const Element* element;
};

// The children in writing order. Numbered components go under their stem only when
// their numbers run 1..n without a gap, since a load numbers them again that way.
std::vector<Child> writing_order(const Element& element)
{
    std::map<std::string, std::vector<int>> numbered;
    for (const auto& [component, child] : element.children) {
        const int number = running_number(component);
        if (number > 0)
            numbered[numbered_stem(component)].push_back(number);
    }
    std::vector<Child> children;
    for (const auto& [component, child] : element.children) {
        // Elements whose name is empty are left out with all below them.
        if (component.empty())
            continue;
        const int number = running_number(component);
        if (number > 0) {
            std::vector<int>& numbers = numbered[numbered_stem(component)];
            std::sort(numbers.begin(), numbers.end());
            bool runs = true;
            for (std::size_t i = 0; i < numbers.size(); ++i)
                runs = runs && numbers[i] == static_cast<int>(i) + 1;
            if (runs) {
                children.push_back(Child{numbered_stem(component), number, child.get()});
                continue;
            }
        }
        children.push_back(Child{component, 0, child.get()});
    }
    std::stable_sort(children.begin(), children.end(), [](const Child& a, const Child& b) {
        return a.name != b.name ? a.name < b.name : a.number < b.number;
    });
    return children;
}

std::string indent(int depth)
{
    return std::string(static_cast<std::size_t>(depth) * 2, ' ');
}

// Writes an element with everything below it. The tree may be as deep as the reader takes
// (thousands of levels), so the descent keeps its own stack instead of recursing.
void write_element(std::string& out, const std::string& name, const Element& element, int depth)
{
    struct Open {
        std::string name;
        int depth;
        std::vector<Child> children;
        std::size_t next = 0;
    };
    std::vector<Open> open;
    const auto start = [&](const std::string& element_name, const Element& at, int at_depth) {
        out += indent(at_depth) + "<" + element_name;
        if (at.group) {
            out += "\r\n";
            for (const properties::Property* property : at.group->property_list())
                out += indent(at_depth + 1) + property->name + "=\"" + escape_xml(property->value) + "\"\r\n";
            out += indent(at_depth);
        }
        std::vector<Child> children = writing_order(at);
        if (children.empty()) {
            out += "/>";
            return;
        }
        out += ">";
        open.push_back(Open{element_name, at_depth, std::move(children)});
    };
    start(name, element, depth);
    while (!open.empty()) {
        Open& top = open.back();
        if (top.next < top.children.size()) {
            const Child child = top.children[top.next++];
            const int child_depth = top.depth + 1;
            out += "\r\n";
            start(child.name, *child.element, child_depth);
        } else {
            out += "\r\n" + indent(top.depth) + "</" + top.name + ">";
            open.pop_back();
        }
    }
}

} // namespace

std::string write_property_xml(const properties::PropertyManager& manager)
{
    Element root;
    for (const auto& [path, group] : manager.groups()) {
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
    for (const Child& child : writing_order(root)) {
        write_element(out, child.name, *child.element, 0);
        out += "\r\n\r\n";
    }
    return out;
}

} // namespace quarn::tinbox
