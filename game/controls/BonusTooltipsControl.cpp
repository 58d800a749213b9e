/*
 * Keeps one tooltip control for each bonus, taken from the bonus itself and added as a child. Game
 * events add and drop entries. Each tick moves every tooltip over its bonus's icon and drops those
 * whose bonus the manager no longer lists.
 */
#include "game/controls/BonusTooltipsControl.h"

#include "game/board/BonusManager.h"

#include <set>

namespace quarn::lexorb {

BonusTooltipsControl::BonusTooltipsControl(BonusManager& bonuses, tinbox::Control* parent,
                                           const std::string& skin_path)
    : Control(parent, skin_path), bonuses_(bonuses)
{
    for (const auto& entry : bonuses_.entries())
        add(entry.second.get());
}

BonusTooltipsControl::~BonusTooltipsControl() = default;

void BonusTooltipsControl::add(Bonus* bonus)
{
    if (!bonus)
        return;
    std::shared_ptr<tinbox::Control> tooltip = bonus->tooltip();
    // A bonus without a tooltip gets no entry, so the tick never places anything for it.
    if (!tooltip)
        return;
    add_child(tooltip.get());
    tooltips_[bonus] = std::move(tooltip);
}

void BonusTooltipsControl::on_bonus_appeared(Bonus* bonus)
{
    add(bonus);
}

void BonusTooltipsControl::on_bonus_used(Bonus* bonus)
{
    tooltips_.erase(bonus);
}

void BonusTooltipsControl::on_bonus_removed(Bonus* bonus)
{
    tooltips_.erase(bonus);
}

void BonusTooltipsControl::on_tick(float seconds)
{
    (void)seconds;
    // The bonuses are reached through the manager, never through the stored addresses: a
    // bonus replaced on its cell leaves without an event, and its entry goes here.
    std::set<const Bonus*> placed;
    const Zesty::Point origin = position();
    for (const auto& [cell, bonus] : bonuses_.entries()) {
        auto found = tooltips_.find(bonus.get());
        if (found == tooltips_.end())
            continue;
        placed.insert(bonus.get());
        const CellRef on = bonus->cell();
        if (!on)
            continue;
        const Zesty::Point at = on->position();
        const Zesty::Point offset = bonus->icon_offset();
        // Child positions are relative to this control: a cell at (300, 200), an icon offset of
        // (10, 5) and the control at (100, 0) give (210, 205).
        found->second->set_position({at.mX + offset.mX - origin.mX, at.mY + offset.mY - origin.mY});
    }
    std::erase_if(tooltips_, [&placed](const auto& entry) { return !placed.contains(entry.first); });
}

} // namespace quarn::lexorb
