/*
 * Keeps the process-wide tables that map a stored class name, and a C++ type, to the factory that
 * makes that class. Each table slot holds the newest factory, and each factory keeps a link to the
 * one it shadowed, so registering pushes onto a chain per key. A destructor puts the shadowed
 * factory back in the slot, or removes the entry when there is none. Lookup by name tries the text
 * as given, then once more after rewriting long namespace names to their short forms.
 */
#include "core/Factory.h"

#include <unordered_map>

#include "core/Exception.h"

namespace quarn {

namespace {

using FactoryTable = std::unordered_map<std::string, AbstractFactory*>;
using TypeTable = std::unordered_map<std::type_index, AbstractFactory*>;

// Made on first use, which is the first registration during static initialisation, so
// it outlives every static factory.
FactoryTable& factory_table()
{
    // The constructor argument is the initial bucket count, not an entry count.
    static FactoryTable table(100);
    return table;
}

TypeTable& type_table()
{
    static TypeTable table(100);
    return table;
}

} // namespace

void AbstractFactory::register_name(const char* name)
{
    name_ = name ? name : "";
    auto& table = factory_table();
    // Example: registering B after A under one name leaves the slot on B, with B's link pointing
    // to A.
    auto it = table.find(name_);
    if (it != table.end()) {
        next_ = it->second;
        it->second = this;
    } else {
        next_ = nullptr;
        table.emplace(name_, this);
    }
}

void AbstractFactory::register_type(const std::type_info& type)
{
    type_ = &type;
    auto& table = type_table();
    // emplace leaves an existing entry alone and reports it, so the shadow link is set only when
    // the type was already bound.
    auto [it, inserted] = table.emplace(std::type_index(type), this);
    if (!inserted) {
        type_next_ = it->second;
        it->second = this;
    }
}

AbstractFactory::~AbstractFactory()
{
    // The shadowed factory, if any, takes the slot back; otherwise the entry is removed, so find
    // stops returning this factory.
    if (!name_.empty()) {
        auto& table = factory_table();
        if (next_)
            table[name_] = next_;
        else
            table.erase(name_);
    }
    if (type_) {
        auto& table = type_table();
        if (type_next_)
            table[std::type_index(*type_)] = type_next_;
        else
            table.erase(std::type_index(*type_));
    }
}

void AbstractFactory::uninitialized_copy(void*, const void*)
{
    // Factory<T> overrides this with copy-construction.
    throw_factory_exception("q::Factory::uninitialized_copy(): The factory does not support this method.");
}

AbstractFactory* AbstractFactory::find(const std::string& name)
{
    auto& table = factory_table();
    auto it = table.find(name);
    if (it != table.end())
        return it->second;
    std::string normal = name;
    // The lookup runs a second time only when rewriting changed the name; for example
    // "graphics::Mesh" is retried as "g::Mesh".
    if (normalize_namespaces(normal)) {
        it = table.find(normal);
        if (it != table.end())
            return it->second;
    }
    return nullptr;
}

AbstractFactory* AbstractFactory::find(const char* name)
{
    return find(std::string(name ? name : ""));
}

const std::string* AbstractFactory::stream_name_of(const std::type_info& type)
{
    auto& table = type_table();
    auto it = table.find(std::type_index(type));
    // The pointer refers to the newest bound factory's own name member, so it stays valid only as
    // long as that factory does.
    return it == table.end() ? nullptr : &it->second->name();
}

bool replace_all(std::string& text, const std::string& what, const std::string& by)
{
    // An empty pattern would match at every position without end, so it is refused.
    if (what.empty())
        return false;
    bool replaced = false;
    std::size_t at = 0;
    while ((at = text.find(what, at)) != std::string::npos) {
        text.replace(at, what.size(), by);
        // The search resumes after the inserted text, so a replacement that contains the pattern
        // is not replaced again.
        at += by.size();
        replaced = true;
    }
    return replaced;
}

bool normalize_namespaces(std::string& name)
{
    static const char* const pairs[][2] = {
        {"windows::", "win::"},
        {"graphics::", "g::"},
        {"mathematics::", "math::"},
        {"scene_graph::", "sg::"},
        {"direct3d::", "d3d::"},
    };
    bool changed = false;
    for (const auto& pair : pairs)
        changed |= replace_all(name, pair[0], pair[1]);
    return changed;
}

} // namespace quarn
