#pragma once
#include "game/core/GameEventListener.h"

#include <set>
#include <string>

namespace quarn::io {
class OStream;
class IStream;
} // namespace quarn::io

namespace quarn::lexorb {

class Chameleon;

// Has the mascot describe each bonus kind once per player, the first time a bonus of
// that kind appears, with the bonus's icon on a cell. Kept in the player's profile,
// which outlives the game screen that owns the mascot: the screen sets the mascot and
// clears it again when it goes; without one nothing is described.
class ChameleonBonusDesc : public GameEventListener {
public:
    static constexpr float phrase_seconds = 7.0f;

    ChameleonBonusDesc() = default;
    // The mascot is not copied.
    ChameleonBonusDesc(const ChameleonBonusDesc& other) : GameEventListener(other), described_(other.described_) {}
    ChameleonBonusDesc& operator=(const ChameleonBonusDesc& other);

    void set_chameleon(Chameleon* chameleon) { chameleon_ = chameleon; }
    void clear_chameleon() { chameleon_ = nullptr; }
    Chameleon* chameleon() const { return chameleon_; }

    void on_bonus_appeared(Bonus* bonus) override;
    bool is_enabled() override;

    const std::set<std::string>& described() const { return described_; }

    // Record version 0, then the kind names as a count and the strings in order.
    void save(io::OStream& out) const;
    void load(io::IStream& in);

private:
    Chameleon* chameleon_ = nullptr;
    std::set<std::string> described_;
};

} // namespace quarn::lexorb
