#pragma once

namespace Zesty {

// Told of every change of a scroll bar's value.
class ScrollListener {
public:
    virtual ~ScrollListener() = default;
    virtual void ScrollPositionChanged(int id, double position) { (void)id, (void)position; }
};

} // namespace Zesty
