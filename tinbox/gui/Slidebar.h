#pragma once
#include "engine/widget/Slider.h"

#include <functional>
#include <string>

namespace Zesty {
class Image;
class WidgetContainer;
} // namespace Zesty

namespace quarn::tinbox {

// The engine slider with skin pictures; it reports its value in percent. It adds itself
// to its parent and must be destroyed before it.
class Slidebar : public Zesty::Slider {
public:
    Slidebar(Zesty::WidgetContainer* parent, const std::string& skin_path);
    ~Slidebar() override;

    void Paint(Zesty::Graphics* graphics) override;

    // No callback runs.
    void set_value(int percent);
    int value() const;
    void set_on_change(std::function<void(int)> callback) { on_change_ = std::move(callback); }
    void notify_changed(double value);
    const std::string& skin_path() const { return skin_path_; }

private:
    Slidebar(Zesty::WidgetContainer* parent, const std::string& skin_path, Zesty::Image* thumb);

    std::string skin_path_;
    std::function<void(int)> on_change_;
    Zesty::WidgetContainer* parent_;
};

} // namespace quarn::tinbox
