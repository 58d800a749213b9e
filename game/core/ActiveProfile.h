#pragma once
#include <functional>
#include <string>

namespace quarn::lexorb {

// What the game reads of the active player's profile. Profiles install a source; until
// then (and whenever nobody is logged in) there is no profile: no words used, no name,
// no tutorial.
class ActiveProfile {
public:
    virtual ~ActiveProfile() = default;
    // The number of distinct words the player has submitted.
    virtual int used_word_count() const = 0;
    virtual std::string name() const = 0;
    // Tutorial mode: the tutorial is not done and the tutorial switch is on.
    virtual bool in_tutorial() const = 0;
};

// The active profile, or null for none.
ActiveProfile* active_profile();
// Installs where the active profile comes from; an empty source means no profile.
void set_active_profile_source(std::function<ActiveProfile*()> source);

} // namespace quarn::lexorb
