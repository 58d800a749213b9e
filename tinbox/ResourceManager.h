#pragma once
#include "engine/resources/ResourceManager.h"

#include <cstdint>
#include <string>

namespace quarn::tinbox {

// The engine resource manager with a step loader, so that a loading screen can load a
// group a few resources at a time and show its progress. Call start_loading once, then
// load_next until it returns false.
class ResourceManager : public Zesty::ResourceManager {
public:
    explicit ResourceManager(Zesty::ZestyAppBase* app);
    ~ResourceManager() override;

    // Clears the error, points the loader at the group and returns its number of
    // resources.
    int start_loading(const std::string& group);
    // Loads one more resource: true while resources are being loaded, false once the
    // group is complete (it then counts as loaded). A resource that fails throws
    // "Can't load resources"; the manager's error text names it.
    bool load_next();

    int loaded_count() const { return loaded_; }
    int total_count() const { return total_; }

private:
    std::int32_t total_ = 0;
    std::int32_t loaded_ = 0;
    std::string group_;
};

} // namespace quarn::tinbox
