#pragma once
#include "tinbox/gui/BasicScreen.h"

#include <functional>
#include <string>

namespace quarn::tinbox {

class ResourceManager;

// Loads one resource group a few resources per fixed step, within a time budget, and
// reports the progress to a callback at every draw. When the group is complete the
// finished callback runs at every step until the screen is removed.
class LoadingScreen : public BasicScreen {
public:
    using ProgressCallback = std::function<void(Zesty::Graphics*, float)>;
    using FinishedCallback = std::function<void()>;

    LoadingScreen(ScreenSystem& system, const std::string& group, ProgressCallback on_progress,
                  FinishedCallback on_finished, int budget_ms);
    ~LoadingScreen() override;

    void on_activate() override;
    void on_calculate() override;
    void on_draw(Zesty::Graphics* graphics) override;

    bool is_started() const { return started_; }
    bool is_finished() const { return finished_; }
    // loaded / total; a group without resources counts as complete.
    float progress() const;
    const std::string& group() const { return group_; }

private:
    ResourceManager* manager_;
    ProgressCallback on_progress_;
    FinishedCallback on_finished_;
    int budget_ms_;
    std::string group_;
    bool started_ = false;
    bool finished_ = false;
};

} // namespace quarn::tinbox
