#pragma once
#include "tinbox/PositionsPath.h"
#include "tinbox/gui/AnimationSpot.h"

#include <memory>
#include <string>
#include <vector>

namespace quarn::tinbox {
class Skin;
}

namespace quarn::lexorb {

// A pointer that traces a path: one copy of the skin animation named by the hint at
// every point of the path picture "<name>_path", all started together and placed at the
// hint's position plus their point. The hint's own animation has no picture.
class StrokeHint : public tinbox::AnimationSpot {
public:
    // Through the process-wide skin; throws the skin's error when the path picture is
    // missing (or there is no skin).
    explicit StrokeHint(const std::string& name);
    // Through the given skin, which must outlive the hint.
    StrokeHint(const std::string& name, const tinbox::Skin& skin);
    ~StrokeHint() override;

    void on_draw(Zesty::Graphics* graphics) override;
    // Builds the spots at the first call (again while the path has no points), then
    // advances them; always true.
    bool update(float seconds) override;

    const std::string& name() const { return name_; }
    const tinbox::PositionsPath& path() const { return path_; }
    const std::vector<std::shared_ptr<tinbox::AnimationSpot>>& spots() const { return spots_; }

private:
    void build_spots();
    const tinbox::Skin& skin() const;

    std::string name_;
    tinbox::PositionsPath path_;
    std::vector<std::shared_ptr<tinbox::AnimationSpot>> spots_;
    const tinbox::Skin* skin_ = nullptr;
};

} // namespace quarn::lexorb
