/*
 * Keeps named text values in groups and saves the whole tree to a file. Property::set_value stores
 * the new text, tells its owning group, then marks the current manager changed and notifies the
 * manager's listeners. Groups link to other groups through reference properties, resolved by name
 * through the manager. Each link is recorded on both sides so that unlinking and destruction can
 * undo it. A change runs the group's value listeners, re-announces the properties of a newly
 * referenced group, and climbs to the referring groups; visited sets stop cycles.
 * PropertyManager::set_instance must name the manager first, or no change is marked or broadcast
 * and no reference resolves.
 */
#include "core/Properties.h"

#include <exception>
#include <ostream>

#include "core/File.h"
#include "core/FileStream.h"
#include "core/Log.h"

namespace quarn::properties {

namespace {
// The manager that set_value and resolve_reference use; null until set_instance is called.
PropertyManager* current_manager = nullptr;
}

// ---------------------------------------------------------------- Property

void Property::set_value(const std::string& text)
{
    if (text == value)
        return;
    // Kept before assignment because the owner needs the previous text, for instance to unlink the
    // group an old reference named.
    const std::string old_value = value;
    value = text;
    // A property not yet added to a group has no owner and only reaches the manager.
    if (owner)
        owner->on_property_changed(*this, old_value);
    if (PropertyManager* manager = PropertyManager::instance()) {
        manager->set_changed(true);
        manager->notify_listeners(*this);
    }
}

// ---------------------------------------------------------------- Properties

Properties::~Properties()
{
    // Groups hold plain pointers to each other; none may outlive its partner's view.
    for (Properties* group : referred_)
        group->referrers_.erase(this);
    // Referring groups also drop every name that maps here, so a later resolve_reference asks the
    // manager again instead of returning this group.
    for (Properties* group : referrers_) {
        group->referred_.erase(this);
        for (auto it = group->references_.begin(); it != group->references_.end();)
            it = it->second == this ? group->references_.erase(it) : std::next(it);
    }
}

void Properties::add_property(const std::shared_ptr<Property>& property)
{
    if (!property)
        return;
    property->owner = this;
    // by_name_ owns the property; order_ holds raw pointers that stay valid only while that map
    // entry keeps it.
    auto it = by_name_.find(property->name);
    if (it != by_name_.end()) {
        // The list holds plain pointers: the replaced property must leave it first.
        order_.remove(it->second.get());
        // The replacement goes to the end of the order: adding b, then a, then b again lists a, b.
        it->second = property;
    } else {
        by_name_.emplace(property->name, property);
    }
    order_.push_back(property.get());
}

Property* Properties::find_property(const std::string& name) const
{
    // Each public lookup starts with a fresh visited set.
    std::set<const Properties*> visited;
    return find_property(name, visited);
}

Property* Properties::find_property(const std::string& name, std::set<const Properties*>& visited) const
{
    // Groups may refer to each other; each is searched once.
    if (!visited.insert(this).second)
        return nullptr;
    // A property of this group wins over any referred group. Referred groups are tried in pointer
    // order of the set, not in the order they were linked.
    auto it = by_name_.find(name);
    if (it != by_name_.end())
        return it->second.get();
    for (const Properties* group : referred_)
        if (Property* found = group->find_property(name, visited))
            return found;
    return nullptr;
}

void Properties::on_property_changed(Property& property, const std::string& old_value)
{
    Visited visited;
    notify(property, old_value, visited);
}

void Properties::notify(Property& property, const std::string& old_value, Visited& visited)
{
    // Referring groups may form cycles: each group hears of one property once.
    if (!visited.insert({this, &property}).second)
        return;
    // Copied so every listener gets the same text even if one of them sets the property again.
    const std::string value = property.value;
    auto range = value_listeners_.equal_range(property.name);
    // The calls are copied first so that listeners may add or remove listeners without breaking
    // the multimap iteration.
    std::list<ValueListener> calls;
    for (auto it = range.first; it != range.second; ++it)
        calls.push_back(it->second.call);
    for (auto& call : calls)
        call(value);

    // resolve_reference registers this group as a referrer. Because of that, the new group's
    // properties, re-announced with their own values as the old values, also reach this group's
    // listeners.
    if (property.is_reference) {
        unlink_reference(old_value);
        if (Properties* group = resolve_reference(property.value)) {
            const std::list<Property*> props = group->order_;
            for (Property* p : props)
                group->notify(*p, p->value, visited);
        }
    }
    // Copied because a listener may unlink groups; the count check skips a group that was unlinked
    // meanwhile.
    const std::set<Properties*> referrers = referrers_;
    for (Properties* group : referrers)
        if (referrers_.count(group))
            group->notify(property, old_value, visited);
}

Properties* Properties::resolve_reference(const std::string& name)
{
    auto it = references_.find(name);
    if (it != references_.end())
        return it->second;
    PropertyManager* manager = PropertyManager::instance();
    // A name that is not a group returns null and records nothing, so a later call asks the
    // manager again.
    Properties* group = manager ? manager->find_group(name) : nullptr;
    if (!group)
        return nullptr;
    referred_.insert(group);
    references_[name] = group;
    group->referrers_.insert(this);
    return group;
}

Properties* Properties::unlink_reference(const std::string& name)
{
    auto it = references_.find(name);
    if (it == references_.end())
        return nullptr;
    Properties* group = it->second;
    references_.erase(it);
    // Another name may still lead to the same group.
    bool still_referred = false;
    // For example, when names "a" and "b" both map to group G, unlinking "a" keeps G linked.
    for (const auto& [other, target] : references_)
        still_referred |= target == group;
    if (!still_referred) {
        referred_.erase(group);
        group->referrers_.erase(this);
    }
    return group;
}

int Properties::add_value_listener(const std::string& property_name, ValueListener listener)
{
    // Ids start at 1 and count per group, so the same id in two groups names different listeners.
    const int id = next_listener_id_++;
    value_listeners_.emplace(property_name, Listener{id, std::move(listener)});
    return id;
}

void Properties::remove_value_listener(int id)
{
    // Only the first match goes, and an unknown id does nothing.
    for (auto it = value_listeners_.begin(); it != value_listeners_.end(); ++it) {
        if (it->second.id == id) {
            value_listeners_.erase(it);
            return;
        }
    }
}

// ---------------------------------------------------------------- PropertyManager

void PropertyManager::set_instance(PropertyManager* manager)
{
    current_manager = manager;
}

PropertyManager* PropertyManager::instance()
{
    return current_manager;
}

PropertyManager::~PropertyManager()
{
    // Inside a destructor only the base save can run, so the base format is always written here.
    if (changed_ && !path_.empty())
        PropertyManager::save(path_.c_str());
}

bool PropertyManager::set_file(const char* path)
{
    // A null path becomes empty, which turns off saving in save_if_changed and the destructor.
    path_ = path ? path : "";
    // The tree is cleared before loading, so a missing file leaves no groups and returns false.
    groups_.clear();
    if (file_exists(path_.c_str()))
        return load(path_.c_str());
    return false;
}

void PropertyManager::save_if_changed()
{
    if (changed_ && !path_.empty()) {
        save(path_.c_str());
        changed_ = false;
    }
}

Properties* PropertyManager::find_group(const std::string& name) const
{
    auto it = groups_.find(name);
    return it == groups_.end() ? nullptr : it->second.get();
}

void PropertyManager::notify_listeners(Property& property)
{
    const std::set<ManagerListener*> listeners = listeners_;
    for (ManagerListener* listener : listeners)
        if (listeners_.count(listener))
            listener->on_property_changed(property);
}

void PropertyManager::save(const char* path)
{
    // The stream writes to a temporary file renamed over the old one on success, so a
    // failed save leaves the previous tree in place.
    try {
        create_directories_for(path);
        io::OFStream out(path, open_out | open_truncate, io::Stream::default_exceptions);
        // Layout: an unused u32, the group count, and then, for each group in name order, its
        // name, property count and name/value pairs.
        out.write_u32(0);
        out.write_u32(static_cast<std::uint32_t>(groups_.size()));
        for (const auto& [name, group] : groups_) {
            out.write_string(name);
            out.write_u32(static_cast<std::uint32_t>(group->property_list().size()));
            for (const Property* property : group->property_list()) {
                out.write_string(property->name);
                out.write_string(property->value);
            }
        }
        out.close();
    } catch (const std::exception& e) {
        io_error_log.line() << "Saving properties failed: " << e.what() << std::endl;
    }
}

bool PropertyManager::load(const char* path)
{
    try {
        io::IFStream in(path, open_in, io::Stream::default_exceptions);
        std::uint32_t unused = 0;
        std::uint32_t group_count = 0;
        in.read_u32(unused);
        in.read_u32(group_count);
        // Called directly rather than through set_file, load adds to the groups already present.
        for (std::uint32_t g = 0; g < group_count; ++g) {
            std::string name;
            in.read_string(name);
            auto group = std::make_shared<Properties>(name);
            // A repeated group name in the file replaces the earlier group.
            groups_[name] = group;
            std::uint32_t count = 0;
            in.read_u32(count);
            for (std::uint32_t i = 0; i < count; ++i) {
                std::string property_name;
                std::string value;
                in.read_string(property_name);
                in.read_string(value);
                // Loaded properties are plain values with no reference flag. add_property does not
                // go through set_value, so loading neither marks a change nor notifies listeners.
                group->add_property(std::make_shared<Property>(property_name, value));
            }
        }
        in.close();
        return true;
    } catch (const std::exception& e) {
        // The file stays on disk: a damaged tree is not worth destroying the evidence.
        groups_.clear();
        io_error_log.line() << "Loading properties failed: " << e.what() << std::endl;
        return false;
    }
}

} // namespace quarn::properties
