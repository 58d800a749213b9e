#pragma once
#include "engine/graphics/Point.h"

namespace quarn::lexorb {

struct Medal;

// The game screen's row of won medals (the controls' MedalsControl), as the medals
// visualizer uses it.
class MedalsRow {
public:
    virtual ~MedalsRow() = default;

    // The medal has arrived: it joins the row.
    virtual void add_medal(const Medal& medal) = 0;
    // Where the next medal of the row goes, in screen pixels.
    virtual Zesty::Point next_medal_position() = 0;
    virtual void show_flying_medal_tooltip(const Medal& medal, Zesty::Point position, Zesty::Point size) = 0;
    virtual void remove_flying_medal_tooltip() = 0;
    // Empties the row.
    virtual void clear() = 0;
    // The control's size; a medal shrinks to its height on the way in.
    virtual Zesty::Point size() const = 0;
};

} // namespace quarn::lexorb
