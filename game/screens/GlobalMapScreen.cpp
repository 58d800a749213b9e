/*
 * Builds and runs the map shown between levels. The constructor reads two point lists from the
 * skin: pairs of mask points become the trail's segments, and the level places give the current
 * mark's position, around which an invisible PlayControl is centred. build_trail then spreads the
 * completed levels over the segments and puts a shrunken gold or silver mark at each place. Every
 * step update_pulse bounces the current mark's scale, and on_draw paints the trail and, while the
 * map is on top, the pulsing mark with its additive halo. The menu result handler pops and pushes
 * screens, with the map owning the menu and any options or how-to child.
 */
#include "game/screens/GlobalMapScreen.h"

#include "engine/ZestyAppBase.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/Rect.h"
#include "game/app/App.h"
#include "game/flow/LevelEndModes.h"
#include "game/screens/OptionsScreens.h"
#include "tinbox/PositionsPath.h"
#include "tinbox/gui/Event.h"
#include "tinbox/gui/ScreenControl.h"
#include "tinbox/gui/ScreenSystem.h"
#include "tinbox/gui/Skin.h"
#include "tinbox/gui/StringPushButton.h"

#include <cmath>
#include <string>

namespace quarn::lexorb {

namespace {

// Prefix of every skin key the map reads.
const std::string map_root = "root/global_map";
const char* const button_style = "root/button/normal";
// Marks stand this far apart along a segment.
constexpr float mark_spacing = 10.0f;
// Trail marks are drawn at three quarters of their image's size.
constexpr float trail_scale = 0.75f;
// The play control reaches this far beyond the gold mark.
constexpr int play_margin = 10;

tinbox::Skin& skin()
{
    return tinbox::Skin::required("The global map");
}

// Rounds half up by adding 0.5 and truncating, which holds only for non-negative values:
// truncation goes toward zero, so -1.7 gives -1.
int nearest(float value)
{
    return static_cast<int>(value + 0.5f);
}

// The application's size, the skin's base size without an application.
Zesty::Point game_area()
{
    // A width of zero means the application has no size yet, so the skin's base size is used.
    if (Zesty::gZestyApp && Zesty::gZestyApp->mWidth > 0)
        return {Zesty::gZestyApp->mWidth, Zesty::gZestyApp->mHeight};
    return tinbox::Skin::base_size();
}

// The mark image stretched into a software picture of the given size.
std::unique_ptr<Zesty::MemoryImage> stretched(Zesty::Image* image, int width, int height)
{
    auto copy = std::make_unique<Zesty::MemoryImage>();
    copy->Create(width, height);
    Zesty::Graphics graphics(copy.get());
    graphics.DrawImageStretched(image, 0, 0, width, height);
    return copy;
}

} // namespace

PlayControl::PlayControl(Control* parent, std::function<void()> on_click)
    : Control(parent, ""), on_click_(std::move(on_click))
{
}

PlayControl::~PlayControl() = default;

void PlayControl::set_cursor(int kind)
{
    if (Zesty::gZestyApp)
        Zesty::gZestyApp->SetCursorKind(kind);
}

tinbox::EventResult PlayControl::accept_event(events::Event& event)
{
    return tinbox::EventResult(dynamic_cast<tinbox::CursorEvent*>(&event) != nullptr);
}

tinbox::EventResult PlayControl::handle_event(events::Event& event)
{
    auto* cursor = dynamic_cast<tinbox::CursorEvent*>(&event);
    // An event that already has a handler is left alone.
    if (!cursor || event.handler())
        return tinbox::EventResult();
    const bool inside = contains(cursor->cursor_position());
    // Position events track hover: the hand cursor (kind 1) is set on each move inside, and the
    // normal cursor (kind 0) is set only once on leaving, while hovered_ is still set.
    if (dynamic_cast<tinbox::PositionEvent*>(&event)) {
        if (inside) {
            hovered_ = true;
            set_cursor(1);
        } else if (hovered_) {
            hovered_ = false;
            set_cursor(0);
        }
    } else if (dynamic_cast<tinbox::SelectPressEvent*>(&event) && inside) {
        if (on_click_)
            on_click_();
        // The cursor is reset after the action, because the map's action pops the top screen and
        // this control may then see no move that leaves it.
        set_cursor(0);
    }
    // Never handled: the controls beneath still get the event.
    return tinbox::EventResult();
}

void PlayControl::draw(Zesty::Graphics*) {}

// Spreads level - 1 marks over count segments in laps. laps counts the full rounds, one fewer when
// level is a multiple of count, and segments before index first_longer - 1 take one extra. Level 5
// over 3 segments: laps 1, first_longer 2, counts {2, 1, 1}. Level 3: laps 0, first_longer 3,
// counts {1, 1}. Level 1 gives an empty list.
std::vector<int> trail_mark_counts(int level, int count)
{
    std::vector<int> counts;
    if (count <= 0)
        return counts;
    int laps = level / count;
    if (level % count == 0)
        --laps;
    const int first_longer = level - count * laps;
    for (int e = 0; e < count; ++e) {
        const int marks = e + 1 < first_longer ? laps + 1 : laps;
        // Counts never grow along the list, so once a segment gets none, no later segment would
        // get any.
        if (marks <= 0)
            break;
        counts.push_back(marks);
    }
    return counts;
}

std::vector<TrailPoint> trail_mark_points(const GlobalMapScreen::Segment& segment, int count)
{
    const auto [dx, dy, x0, y0] = segment;
    std::vector<TrailPoint> points;
    if (count <= 0)
        return points;
    const float length = std::sqrt(dx * dx + dy * dy);
    // The negated test also catches a NaN length.
    if (!(length > 0.0f)) {
        points.assign(static_cast<std::size_t>(count), TrailPoint{x0, y0});
        return points;
    }
    // A run of count x 10 pixels along the segment, centred on it.
    const float run = static_cast<float>(count) * mark_spacing / length;
    const float w = dx * run;
    const float h = dy * run;
    // Moving the start back by half the difference between the run and the segment centres the run
    // on the segment's midpoint. Segment {40, 0, 100, 50} with 2 marks gives run 0.5, w 20 and
    // start x 110, so the points are at 110 and 120; the run covers 110 to 130 around midpoint
    // 120.
    const float sx = x0 - (w - dx) * 0.5f;
    const float sy = y0 - (h - dy) * 0.5f;
    const float run_length = std::sqrt(w * w + h * h);
    // run_length equals count × 10, so (ux, uy) is the segment's unit direction.
    const float ux = w / run_length;
    const float uy = h / run_length;
    for (int j = 0; j < count; ++j) {
        const float along = mark_spacing * static_cast<float>(j);
        points.push_back({sx + ux * along, sy + uy * along});
    }
    return points;
}

std::vector<GlobalMapScreen::Segment> trail_segments_of(const tinbox::PositionsPath& masks)
{
    std::vector<GlobalMapScreen::Segment> segments;
    // An odd number of points makes the last segment ask for a point the path lacks,
    // which throws: such a map cannot be built.
    for (int i = 0; i < masks.size(); i += 2) {
        const Zesty::Point& p0 = masks.position(i);
        const Zesty::Point& p1 = masks.position(i + 1);
        segments.push_back({static_cast<float>(p1.mX - p0.mX), static_cast<float>(p1.mY - p0.mY),
                            static_cast<float>(p0.mX), static_cast<float>(p0.mY)});
    }
    return segments;
}

Zesty::Point level_place(const tinbox::PositionsPath& places, int level, const Zesty::Point& game_area)
{
    if (places.size() == 0)
        return {game_area.mX / 2, game_area.mY / 2};
    // Casting to unsigned keeps the modulo non-negative: with 4 places, level 1 takes point 0 and
    // level 6 takes point 1. Level 0 wraps to the largest unsigned value first, so its point
    // depends on the number of places.
    const unsigned index = static_cast<unsigned>(level - 1) % static_cast<unsigned>(places.size());
    return places.position(static_cast<int>(index));
}

GlobalMapScreen::GlobalMapScreen(int level, SkillsManager* skills)
    : Screen(map_root),
      play_button_(std::make_unique<tinbox::StringPushButton>(&control(), map_root + "/play", button_style)),
      menu_button_(std::make_unique<tinbox::StringPushButton>(&control(), map_root + "/menu", button_style)),
      level_(level),
      gold_mark_(skin().image(map_root + "/mask")),
      silver_mark_(skin().image(map_root + "/mask_silver")),
      play_control_(std::make_unique<PlayControl>(&control(), [this] { close_top_screen(); })),
      skills_(skills)
{
    play_button_->set_on_click([this] { close_top_screen(); });
    menu_button_->set_on_click([this] { on_menu(); });

    trail_segments_ = trail_segments_of(tinbox::PositionsPath(skin().image(map_root + "/masks_pos")));
    current_position_ = level_place(tinbox::PositionsPath(skin().image(map_root + "/levels_pos")), level, game_area());

    // The click area is the gold mark plus 5 pixels on each side, centred on the current place,
    // whichever image the current level shows.
    const Zesty::Point size{gold_mark_->GetWidth() + play_margin, gold_mark_->GetHeight() + play_margin};
    play_control_->set_size(size);
    play_control_->set_position({current_position_.mX - size.mX / 2, current_position_.mY - size.mY / 2});

    // build_trail relies on trail_segments_ and level_ being set above.
    build_trail();
}

GlobalMapScreen::~GlobalMapScreen() = default;

void GlobalMapScreen::build_trail()
{
    trail_marks_.clear();
    const std::vector<int> counts = trail_mark_counts(level_, static_cast<int>(trail_segments_.size()));
    for (std::size_t e = 0; e < counts.size(); ++e) {
        // Every third segment, starting with the first, gets the gold mark.
        Zesty::Image* image = e % 3 == 0 ? gold_mark_ : silver_mark_;
        const Zesty::Point size{nearest(static_cast<float>(image->GetWidth()) * trail_scale),
                                nearest(static_cast<float>(image->GetHeight()) * trail_scale)};
        for (const TrailPoint& p : trail_mark_points(trail_segments_[e], counts[e])) {
            auto mark = std::make_shared<tinbox::ImageSpot>();
            mark->set_image(image);
            mark->set_size(size);
            mark->set_scale(trail_scale);
            // The point is offset by half the size, scaled once more by trail_scale, then moved 5
            // pixels right. A 40 × 40 mark gets size 30 and, at point (110, 50), position (104,
            // 39).
            mark->set_position({nearest(p.x - static_cast<float>(size.mX) * trail_scale * 0.5f) + 5,
                                nearest(p.y - static_cast<float>(size.mY) * trail_scale * 0.5f)});
            trail_marks_.push_back(std::move(mark));
        }
    }
}

Zesty::Image* GlobalMapScreen::current_mark() const
{
    return (level_ - 1) % 3 == 0 ? gold_mark_ : silver_mark_;
}

void GlobalMapScreen::on_activate()
{
    Screen::on_activate();
    // Only the first activation can start the skill choice, so it is offered at most once per map.
    if (!first_activation_ || !skills_)
        return;
    first_activation_ = false;
    if ((level_ - 2) % 3 == 0) {
        skill_choice_ = std::make_unique<SkillUpGameInactiveMode>(skills_);
        skill_choice_->start();
    }
}

void GlobalMapScreen::on_calculate()
{
    update_pulse(app_step_seconds());
}

void GlobalMapScreen::update_pulse(float seconds)
{
    // The scale moves at 0.4 per second and turns at each bound. From 1.0 it reaches 1.1 after
    // 0.25 s and 0.9 after another 0.5 s, so one full swing takes a second.
    pulse_scale_ += seconds * pulse_speed_;
    if (pulse_scale_ >= pulse_maximum) {
        pulse_scale_ = pulse_maximum;
        pulse_speed_ = -pulse_speed_;
    }
    if (pulse_scale_ <= pulse_minimum) {
        pulse_scale_ = pulse_minimum;
        pulse_speed_ = -pulse_speed_;
    }
    // The control is marked dirty every step so the pulse is redrawn even when nothing else
    // changes.
    control().mark_dirty();
}

void GlobalMapScreen::on_cancel()
{
    on_menu();
}

void GlobalMapScreen::on_ok()
{
    close_top_screen();
}

void GlobalMapScreen::on_draw(Zesty::Graphics* graphics)
{
    if (!graphics)
        return;
    for (const auto& mark : trail_marks_)
        mark->draw(graphics);
    const tinbox::ScreenSystem* system = screen_system();
    // Under the game menu or another pushed screen, only the trail shows.
    if (system && system->top_screen() == this)
        draw_current_level(graphics);
}

void GlobalMapScreen::draw_current_level(Zesty::Graphics* graphics)
{
    Zesty::Image* image = current_mark();
    if (!graphics || !graphics->mDestImage || !image)
        return;
    const float w = static_cast<float>(image->GetWidth());
    const float h = static_cast<float>(image->GetHeight());
    const float s = pulse_scale_;
    const int w1 = nearest(w * s);
    const int h1 = nearest(h * s);
    // t runs from 0 at the smallest pulse to 1 at the largest and drives both the halo's extra
    // growth and its alpha. A 40-pixel mark at scale 1.1 gives t 1, plain width 44, halo width 54
    // and alpha 255. At 0.9, t is 0 and the halo has the mark's own size with alpha 0.
    const float t = (s - pulse_minimum) / (pulse_maximum - pulse_minimum);
    const int w2 = nearest(w * (s + t * glow_growth));
    const int h2 = nearest(h * (s + t * glow_growth));
    if (w1 <= 0 || h1 <= 0 || w2 <= 0 || h2 <= 0)
        return;
    // Both pictures are rebuilt on every draw, since their sizes follow the pulse.
    const auto plain = stretched(image, w1, h1);
    const auto glow = stretched(image, w2, h2);

    const int x = current_position_.mX;
    const int y = current_position_.mY;
    // The halo goes straight onto the target, in the graphics' place and inside its clip.
    const int tx = static_cast<int>(graphics->mTransX);
    const int ty = static_cast<int>(graphics->mTransY);
    const Zesty::Rect clip =
        Zesty::Rect(x - w2 / 2 + tx, y - h2 / 2 + ty, w2, h2).Intersection(graphics->mClipRect);
    graphics->mDestImage->BlitF(glow.get(), static_cast<float>(x) - static_cast<float>(w2) * 0.5f + graphics->mTransX,
                                static_cast<float>(y) - static_cast<float>(h2) * 0.5f + graphics->mTransY,
                                Zesty::Rect(0, 0, w2, h2), clip, Zesty::Color(255, 255, 255, nearest(t * 255.0f)),
                                Zesty::DRAWMODE_ADDITIVE);
    // The plain mark is drawn after the halo so it sits on top of it.
    graphics->DrawImageF(plain.get(), static_cast<float>(x) - static_cast<float>(w1) * 0.5f,
                         static_cast<float>(y) - static_cast<float>(h1) * 0.5f);
}

void GlobalMapScreen::on_menu()
{
    App* app = App::instance();
    // Each link may be null, in which case the menu is made with a null game.
    ProfileGameSource* profiles = app ? app->user_manager() : nullptr;
    Game* game = profiles ? profiles->active_game() : nullptr;
    game_menu_ = create_game_menu_screen([this](GameMenuDialogResult result) { on_menu_result(result); }, game,
                                         true);
    push_modal(game_menu_.get());
}

void GlobalMapScreen::on_menu_result(GameMenuDialogResult result)
{
    switch (result) {
    case GameMenuExit:
        // The menu, the map and the game screen below it.
        pop();
        pop();
        pop();
        break;
    case GameMenuOptions:
        // Assigning child_screen_ frees any earlier options or how-to screen. The menu is popped
        // before the new screen is pushed, so the child sits directly on the map.
        child_screen_ = create_options_screen();
        pop();
        push_modal(child_screen_.get());
        break;
    case GameMenuResume:
        // Resume only closes the menu and returns to the map.
        pop();
        break;
    case GameMenuHowTo:
        child_screen_ = create_how_to_screen();
        pop();
        push_modal(child_screen_.get());
        break;
    // Other results change no screens here.
    default:
        break;
    }
}

void GlobalMapScreen::close_top_screen()
{
    pop();
}

void GlobalMapScreen::pop()
{
    pop_top();
}

void GlobalMapScreen::push_modal(Screen* screen)
{
    push(screen, true);
}

std::unique_ptr<Screen> create_global_map_screen(int level, SkillsManager* skills)
{
    return std::make_unique<GlobalMapScreen>(level, skills);
}

} // namespace quarn::lexorb
