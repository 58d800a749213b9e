/*
 * Steps through an engine group load one resource per call. start_loading clears the last failure
 * and counts the group. load_next counts a loaded resource, records the group as loaded when
 * loading ends without error, or throws.
 */
#include "tinbox/ResourceManager.h"

#include "core/Exception.h"

namespace quarn::tinbox {

ResourceManager::ResourceManager(Zesty::ZestyAppBase* app) : Zesty::ResourceManager(app) {}

ResourceManager::~ResourceManager() = default;

int ResourceManager::start_loading(const std::string& group)
{
    mError.clear();
    mHasFailed = false;
    StartLoadResources(group);
    group_ = group;
    loaded_ = 0;
    total_ = CountGroupResources(group);
    return total_;
}

bool ResourceManager::load_next()
{
    if (LoadNextResource()) {
        ++loaded_;
        return true;
    }
    if (!HadError()) {
        mLoadedGroups.insert(group_);
        return false;
    }
    throw_runtime_error({"tinbox/ResourceManager", 36, "quarn::tinbox::ResourceManager::load_next"},
                        "Can't load resources");
}

} // namespace quarn::tinbox
