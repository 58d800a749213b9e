#pragma once
#include "game/core/GameEventListener.h"
#include "tinbox/gui/Control.h"

#include <map>
#include <memory>
#include <string>

namespace quarn::lexorb {

class Bonus;
class BonusManager;

// Holds a tooltip control over every bonus on the board (each made by its bonus) and
// keeps them on their cells as the cells move.
class BonusTooltipsControl : public tinbox::Control, public GameEventListener {
public:
    // Every bonus already placed gets its tooltip at once. The bonus manager must outlive
    // the control.
    BonusTooltipsControl(BonusManager& bonuses, tinbox::Control* parent, const std::string& skin_path);
    ~BonusTooltipsControl() override;

    void on_bonus_appeared(Bonus* bonus) override;
    void on_bonus_used(Bonus* bonus) override;
    void on_bonus_removed(Bonus* bonus) override;
    // Moves each tooltip to its bonus's icon on its cell.
    void on_tick(float seconds) override;

    const std::map<const Bonus*, std::shared_ptr<tinbox::Control>>& tooltips() const { return tooltips_; }

private:
    void add(Bonus* bonus);

    BonusManager& bonuses_;
    std::map<const Bonus*, std::shared_ptr<tinbox::Control>> tooltips_;
};

} // namespace quarn::lexorb
