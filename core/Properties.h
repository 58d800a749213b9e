#pragma once
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace quarn::properties {

class Properties;
class PropertyManager;

// A named text value in a group. A reference property names another group that its
// owner refers to.
class Property {
public:
    Property(const std::string& name, const std::string& value) : name(name), value(value) {}

    // Announces a new value to the owner's listeners, the groups that refer to the owner
    // and the current manager's listeners; the same text changes nothing.
    void set_value(const std::string& text);

    std::string name;
    std::string value;
    Properties* owner = nullptr;
    bool is_reference = false;
};

// Told of every changed property of the current manager.
class ManagerListener {
public:
    virtual ~ManagerListener() = default;
    virtual void on_property_changed(Property& property) = 0;
};

using ValueListener = std::function<void(const std::string& value)>;

// A group of properties. Lookups fall through to the groups it refers to.
class Properties {
public:
    explicit Properties(const std::string& name) : name_(name) {}
    ~Properties();
    Properties(const Properties&) = delete;
    Properties& operator=(const Properties&) = delete;

    const std::string& name() const { return name_; }

    // A property under a name that is already present replaces the earlier one.
    void add_property(const std::shared_ptr<Property>& property);
    const std::list<Property*>& property_list() const { return order_; }
    // This group's property of that name, else the first found depth first in the groups
    // it refers to; null when absent.
    Property* find_property(const std::string& name) const;

    void on_property_changed(Property& property, const std::string& old_value);
    Properties* resolve_reference(const std::string& name);
    Properties* unlink_reference(const std::string& name);

    // Listeners of one property name receive its new value; the id removes them.
    int add_value_listener(const std::string& property_name, ValueListener listener);
    void remove_value_listener(int id);

    const std::set<Properties*>& referred() const { return referred_; }
    const std::set<Properties*>& referrers() const { return referrers_; }

private:
    using Visited = std::set<std::pair<const Properties*, const Property*>>;
    Property* find_property(const std::string& name, std::set<const Properties*>& visited) const;
    void notify(Property& property, const std::string& old_value, Visited& visited);

    struct Listener {
        int id;
        ValueListener call;
    };

    std::string name_;
    std::map<std::string, std::shared_ptr<Property>> by_name_;
    std::list<Property*> order_;
    std::set<Properties*> referred_;
    std::map<std::string, Properties*> references_;
    std::set<Properties*> referrers_;
    std::multimap<std::string, Listener> value_listeners_;
    int next_listener_id_ = 1;
};

// Owns the property groups, remembers whether anything changed since the last save and
// saves on request or at destruction. The base keeps the tree in an object-stream file.
class PropertyManager {
public:
    using Groups = std::map<std::string, std::shared_ptr<Properties>>;

    PropertyManager() = default;
    PropertyManager(const PropertyManager&) = delete;
    PropertyManager& operator=(const PropertyManager&) = delete;
    virtual ~PropertyManager();
    virtual bool load(const char* path);
    virtual void save(const char* path);

    static void set_instance(PropertyManager* manager);
    static PropertyManager* instance();

    // Stores the path and clears the tree, then loads the file when it exists.
    bool set_file(const char* path);
    void save_if_changed();
    Properties* find_group(const std::string& name) const;
    void notify_listeners(Property& property);

    void add_listener(ManagerListener* listener) { listeners_.insert(listener); }
    void remove_listener(ManagerListener* listener) { listeners_.erase(listener); }

    Groups& groups() { return groups_; }
    const Groups& groups() const { return groups_; }
    bool changed() const { return changed_; }
    void set_changed(bool changed) { changed_ = changed; }
    const std::string& path() const { return path_; }

private:
    Groups groups_;
    bool changed_ = false;
    std::string path_;
    std::set<ManagerListener*> listeners_;
};

} // namespace quarn::properties
