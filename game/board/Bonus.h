#pragma once
#include "core/StreamObject.h"
#include "engine/graphics/Point.h"
#include "game/board/Cell.h"

#include <memory>
#include <string>

namespace quarn::tinbox {
class AnimationSpot;
class Control;
} // namespace quarn::tinbox

namespace quarn::lexorb {

// A bonus on a board cell: it shows an icon over its cell and fires when the cell
// leaves the board.
class Bonus : public io::Object {
public:
    // The kind name that selects the bonus's texts ("bomb", "freeze", "jewel",
    // "lightning_bolt", "new_row", "sota", "x2").
    const std::string& kind() const { return kind_; }

    virtual void apply() = 0;
    virtual tinbox::AnimationSpot* icon() = 0;
    virtual void update(float seconds) = 0;
    virtual void attach(const CellRef& cell) = 0;
    virtual void detach() = 0;
    // A new, unplaced bonus of the same kind, links and settings.
    virtual std::shared_ptr<Bonus> clone() = 0;
    virtual std::shared_ptr<tinbox::Control> tooltip() = 0;
    virtual CellRef cell() = 0;
    virtual Zesty::Point icon_offset() = 0;

protected:
    explicit Bonus(std::string kind) : kind_(std::move(kind)) {}

private:
    std::string kind_;
};

using BonusRef = std::shared_ptr<Bonus>;

} // namespace quarn::lexorb
