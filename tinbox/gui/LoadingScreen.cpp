#include "tinbox/gui/LoadingScreen.h"

#include "core/Exception.h"
#include "core/Log.h"
#include "engine/ZestyAppBase.h"
#include "platform/system/clock.h"
#include "tinbox/ResourceManager.h"
#include "tinbox/gui/ScreenControl.h"
#include "tinbox/gui/ScreenSystem.h"
#include "tinbox/gui/Skin.h"

namespace quarn::tinbox {

namespace {

Zesty::Point window_size()
{
    if (Zesty::gZestyApp)
        return {Zesty::gZestyApp->mWidth, Zesty::gZestyApp->mHeight};
    return Skin::base_size();
}

} // namespace

LoadingScreen::LoadingScreen(ScreenSystem& system, const std::string& group, ProgressCallback on_progress,
                             FinishedCallback on_finished, int budget_ms)
    : BasicScreen(system, std::string()),
      manager_(system.resource_manager()),
      on_progress_(std::move(on_progress)),
      on_finished_(std::move(on_finished)),
      budget_ms_(budget_ms),
      group_(group)
{
    control().set_size(window_size());
}

LoadingScreen::~LoadingScreen() = default;

void LoadingScreen::on_activate()
{
    BasicScreen::on_activate();
    if (started_)
        return;
    started_ = true;
    if (manager_)
        manager_->start_loading(group_);
}

float LoadingScreen::progress() const
{
    if (!manager_ || manager_->total_count() <= 0)
        return 1.0f;
    return static_cast<float>(manager_->loaded_count()) / static_cast<float>(manager_->total_count());
}

void LoadingScreen::on_calculate()
{
    if (finished_) {
        if (on_finished_)
            on_finished_();
        return;
    }
    if (!started_)
        return;
    if (!manager_) {
        finished_ = true;
        control().mark_dirty();
        return;
    }
    // A demo replays the loading step for step: a recording keeps how far each step got
    // and a playback loads exactly as far, however long that takes.
    Zesty::ZestyAppBase* app = Zesty::gZestyApp;
    const bool playing = app && app->IsPlayingDemo();
    Zesty::Buffer reached;
    if (playing) {
        reached.PutInt32(-1);
        reached.PutBool(false);
        app->SyncBufferWithDemo(reached);
        reached.RewindRead();
    }
    const std::int32_t target = playing ? reached.GetInt32() : -1;
    const bool target_finishes = playing && reached.GetBool();
    const std::int64_t start = platform::performance_counter();
    const std::int64_t frequency = platform::performance_frequency();
    for (;;) {
        if (target >= 0 && manager_->loaded_count() >= target) {
            if (target_finishes) {
                if (manager_->loaded_count() >= manager_->total_count())
                    manager_->mLoadedGroups.insert(group_);
                finished_ = true;
            }
            break;
        }
        if (target < 0 && manager_->loaded_count() >= manager_->total_count()) {
            manager_->mLoadedGroups.insert(group_);
            finished_ = true;
            break;
        }
        try {
            // False also when resources of the group were loaded before, so that the
            // count never reaches the total: the group is complete all the same.
            if (!manager_->load_next()) {
                finished_ = true;
                break;
            }
        } catch (const std::exception&) {
            // A resource that cannot be loaded must not hold the game on this screen:
            // the failure is logged and the group counts as loaded.
            log_text(default_error_log, manager_->GetErrorText().c_str()) << '\n';
            manager_->mLoadedGroups.insert(group_);
            finished_ = true;
            break;
        }
        const std::int64_t elapsed_ms = frequency > 0 ? (platform::performance_counter() - start) * 1000 / frequency : 0;
        if (!playing && elapsed_ms >= budget_ms_)
            break;
    }
    if (app && app->IsRecordingDemo()) {
        reached.PutInt32(manager_->loaded_count());
        reached.PutBool(finished_);
        app->SyncBufferWithDemo(reached);
    }
    control().mark_dirty();
}

void LoadingScreen::on_draw(Zesty::Graphics* graphics)
{
    if (on_progress_)
        on_progress_(graphics, progress());
}

} // namespace quarn::tinbox
