#pragma once

namespace Zesty {

// Told of a Slider's value (0.0 to 1.0) while it is dragged and when it is released.
class SliderListener {
public:
    virtual ~SliderListener() = default;
    virtual void SliderValueChanged(int id, double value) { (void)id, (void)value; }
};

} // namespace Zesty
