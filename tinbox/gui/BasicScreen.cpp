#include "tinbox/gui/BasicScreen.h"

#include "core/Exception.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/widget/WidgetManager.h"
#include "tinbox/gui/PushScreenEffectControl.h"
#include "tinbox/gui/ScreenControl.h"
#include "tinbox/gui/ScreenSystem.h"
#include "tinbox/gui/Skin.h"
#include "tinbox/gui/StaticImage.h"

#include <algorithm>
#include <cmath>

namespace quarn::tinbox {

namespace {

constexpr int all_widget_flags = 63; // update, mark dirty, draw, clip, mouse, focus
// A shown screen is repainted when something in it changed, not on every tick: input,
// the screens' own steps and the controls mark what changed.
constexpr int shown_widget_flags = all_widget_flags & ~Zesty::BehaviourFlags::InvalidateEveryTick;

} // namespace

BasicScreen::BasicScreen(ScreenSystem& system, const std::string& root_path)
    : screens::Screen(system), root_path_(root_path)
{
    const Zesty::Point base = Skin::base_size();
    fade_image_ = std::make_unique<Zesty::MemoryImage>();
    fade_image_->Create(std::max(base.mX, 0), std::max(base.mY, 0));
    set_fade_alpha(128 / (system.modal_count() + 1));

    fade_layer_ = std::make_unique<StaticImage>(std::string());
    fade_layer_->set_image(fade_image_.get());
    fade_layer_->hide();
    // The fade darkens what lies under it: repainted, it needs that repainted first.
    fade_layer_->widget()->mTranslucent = true;

    root_ = std::make_unique<ScreenControl>(root_path, *this);

    effect_control_ = std::make_unique<PushScreenEffectControl>();
    effect_control_->set_size(base);
}

BasicScreen::~BasicScreen()
{
    Zesty::WidgetManager* manager = screen_system() ? screen_system()->widget_manager() : nullptr;
    if (manager) {
        manager->RemoveWidget(effect_control_->widget());
        if (manager->HasWidget(fade_layer_->widget()))
            manager->RemoveWidget(fade_layer_->widget());
    }
    root_path_.clear();
    root_.reset();
    effect_control_.reset();
    fade_layer_.reset();
    fade_image_.reset();
}

ScreenSystem* BasicScreen::screen_system() const
{
    return static_cast<ScreenSystem*>(system());
}

ScreenControl& BasicScreen::control() const
{
    if (!root_)
        throw_logic_error({"tinbox/gui/BasicScreen", 127, "quarn::tinbox::BasicScreen::control"},
                          "There is no control installed.");
    return *root_;
}

Zesty::Point BasicScreen::size() const
{
    return control().size();
}

void BasicScreen::on_show()
{
    ScreenControl& root = control();
    if (is_modal() && !effect_)
        fade_layer_->set_visible(true);
    root.widget()->mFlagMasks = Zesty::FlagMasks{shown_widget_flags, 0};
    // A modal screen is drawn over the screens under it (its corners and shadows let
    // them through): repainted, it needs them repainted first.
    root.widget()->mTranslucent = is_modal();
    root.mark_dirty();
}

void BasicScreen::on_hide()
{
    ScreenControl& root = control();
    if (is_modal())
        fade_layer_->hide();
    root.widget()->mFlagMasks = Zesty::FlagMasks{0, all_widget_flags};
    // What lay under the screen shows again.
    root.widget()->InvalidateWithBackdrop();
}

void BasicScreen::on_activate()
{
    if (ScreenSystem* system = screen_system())
        system->set_cursor(0);
    control().set_centered(is_modal());
    // On top again: what the screen shows may have changed while it was covered.
    control().mark_dirty();
}

void BasicScreen::add_fade_layer()
{
    if (ScreenSystem* system = screen_system(); system && system->widget_manager())
        system->widget_manager()->AddWidget(fade_layer_->widget());
}

void BasicScreen::remove_fade_layer()
{
    if (ScreenSystem* system = screen_system(); system && system->widget_manager())
        system->widget_manager()->RemoveWidget(fade_layer_->widget());
}

void BasicScreen::start_transition()
{
    // No screen gives an effect; with one, the effect control would be laid over the
    // screen until the effect reports done.
    effect_ = create_transition();
}

void BasicScreen::set_fade(float alpha)
{
    if (!std::isfinite(alpha))
        alpha = 0.0f;
    set_fade_alpha(static_cast<int>(std::trunc(alpha * 255.0f + 0.5f)));
}

void BasicScreen::set_fade_alpha(int alpha)
{
    alpha = std::clamp(alpha, 0, 255);
    // Black of the given alpha, or fully transparent.
    const std::uint32_t value = alpha > 0 ? static_cast<std::uint32_t>(alpha) << 24 : 0u;
    // The fade is one colour: it is kept as a palette of that colour and one index byte
    // per pixel, a quarter of the picture's pixels, and changing it rewrites the palette.
    if (fade_image_->mPalette && fade_image_->mIndices) {
        std::fill_n(fade_image_->mPalette.get(), 256, value);
        fade_image_->OnPixelsChanged();
    } else if (std::uint32_t* pixels = fade_image_->GetPixels()) {
        const std::size_t count =
            static_cast<std::size_t>(fade_image_->mWidth) * static_cast<std::size_t>(fade_image_->mHeight);
        std::fill_n(pixels, count, value);
        fade_image_->OnPixelsChanged();
        fade_image_->Palettize();
    }
    fade_alpha_ = static_cast<float>(alpha) * (1.0f / 255.0f);
    if (fade_layer_)
        fade_layer_->mark_dirty();
}

} // namespace quarn::tinbox
