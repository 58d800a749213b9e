#pragma once
#include "core/StreamObject.h"

#include <memory>
#include <string>
#include <vector>

namespace Zesty {
class Graphics;
}

namespace quarn::tinbox {
class PositionsPath;
class PositionsPathController;
class Skin;
} // namespace quarn::tinbox

namespace quarn::lexorb {

// Numbers each followed by one separator character ("12 28 45"); the list is cleared and
// filled up to the first text that is not a finite number.
void parse_float_list(const std::string& text, std::vector<float>& list);

// The bottle beside the board: it fills with the letters of submitted words, drains by
// the second, and its level (0, 1, 2) raises the points of the next words.
class Bottle : public io::Object {
public:
    // A rising bubble: its own turned copy of the bubble path, the mover along it and
    // the offsets of its start.
    struct BlebData {
        explicit BlebData(const tinbox::PositionsPath& path);
        ~BlebData();
        BlebData(const BlebData&) = delete;
        BlebData& operator=(const BlebData&) = delete;

        std::unique_ptr<tinbox::PositionsPath> path;
        std::unique_ptr<tinbox::PositionsPathController> mover;
        int x_offset = 0;
        int y_offset = 0;
    };

    // The game's levels file and the process-wide skin (none: nothing is drawn).
    Bottle();
    // The given levels file and skin (null: nothing is drawn); the skin must outlive the
    // bottle. Thresholds that are missing, not ascending or end at 0 or below are logged
    // and the bottle stays empty. A missing picture throws the skin's error.
    Bottle(const std::string& levels_file, tinbox::Skin* skin);
    ~Bottle() override;
    // Not supported: throws "NOT IMPLEMENTED".
    Bottle(const Bottle&);
    Bottle& operator=(const Bottle&) = delete;

    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;

    void add(int letters);
    void reset();
    void update(float seconds);
    void set_drain_k(float k);
    // The rain halves the drain while it lasts.
    void set_rain_drain();
    void reset_drain();
    int level() const;
    float fill() const;
    float drain_k() const;
    float drain_multiplier() const;
    const std::vector<int>& thresholds() const;
    const std::vector<std::shared_ptr<BlebData>>& blebs() const;
    void draw(Zesty::Graphics& graphics);
    void draw_marks(Zesty::Graphics& graphics);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace quarn::lexorb
