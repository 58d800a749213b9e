/*
 * Wraps the engine slider so that skin pictures supply the track and thumb, and values read as
 * whole percents. Each bar takes a fresh id from a static registry mapping ids to bars. One shared
 * listener receives every engine callback and routes it by id to that bar's notify_changed, which
 * converts to percent before the callback runs. The destructor removes the id, so later callbacks
 * for it are dropped.
 */
#include "tinbox/gui/Slidebar.h"

#include "engine/widget/SliderListener.h"
#include "tinbox/gui/Skin.h"

#include <cmath>
#include <map>

namespace quarn::tinbox {

namespace impl {

class Listener : public Zesty::SliderListener {
public:
    void SliderValueChanged(int id, double value) override;
};

} // namespace impl

namespace {

struct SlidebarRegistry {
    std::map<int, Slidebar*> bars;
    int last_id = 0;
    impl::Listener listener;
};

SlidebarRegistry& slidebar_registry()
{
    static SlidebarRegistry registry;
    return registry;
}

int register_bar(Slidebar* bar)
{
    SlidebarRegistry& registry = slidebar_registry();
    // Ids start at 1 and are never reused; the pointer is stored while the Slider base is not yet
    // constructed.
    registry.bars[++registry.last_id] = bar;
    return registry.last_id;
}

Zesty::Image* thumb_of(const std::string& path)
{
    Skin* skin = Skin::instance();
    // The thumb goes through image(), which throws when it is missing; the track below uses
    // find_image and may be null.
    return skin ? skin->image(path + "/thumb") : nullptr;
}

Zesty::Image* track_of(const std::string& path)
{
    Skin* skin = Skin::instance();
    return skin ? skin->find_image(path + "/track") : nullptr;
}

// Truncated, but a whole percent set as percent * 0.01 reads back as itself (0.29 * 100
// is 28.999... in binary).
int percent(double value)
{
    // The 1e-7 nudge is far below one percent, so 0.289 still reads 28; non-finite values read 0.
    return std::isfinite(value) ? static_cast<int>(value * 100.0 + 1e-7) : 0;
}

} // namespace

void impl::Listener::SliderValueChanged(int id, double value)
{
    const auto it = slidebar_registry().bars.find(id);
    if (it != slidebar_registry().bars.end())
        it->second->notify_changed(value);
}

// The thumb is looked up first: a missing one throws before anything is registered.
Slidebar::Slidebar(Zesty::WidgetContainer* parent, const std::string& skin_path)
    : Slidebar(parent, skin_path, thumb_of(skin_path))
{
}

Slidebar::Slidebar(Zesty::WidgetContainer* parent, const std::string& skin_path, Zesty::Image* thumb)
    : Slider(track_of(skin_path), thumb, register_bar(this), &slidebar_registry().listener),
      skin_path_(skin_path),
      parent_(parent)
{
    if (Skin* skin = Skin::instance()) {
        const Zesty::Point at = skin->position(skin_path), size = skin->dimensions(skin_path);
        Resize(at.mX, at.mY, size.mX, size.mY);
    }
    if (parent_)
        parent_->AddChild(this);
}

Slidebar::~Slidebar()
{
    slidebar_registry().bars.erase(mId);
    if (parent_)
        parent_->RemoveChild(this);
    on_change_ = nullptr;
}

void Slidebar::Paint(Zesty::Graphics* graphics)
{
    Slider::Paint(graphics);
}

void Slidebar::set_value(int percent_value)
{
    SetValue(percent_value * 0.01);
}

int Slidebar::value() const
{
    return percent(mValue);
}

void Slidebar::notify_changed(double value)
{
    if (on_change_)
        on_change_(percent(value));
}

} // namespace quarn::tinbox
