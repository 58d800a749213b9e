#pragma once
#include "core/StreamObject.h"

namespace Zesty {
class Graphics;
}

namespace quarn::lexorb {

// The bottle beside the board: it fills with the letters of submitted words, drains by
// the second, and its level (0, 1, 2) raises the points of the next words.
class Bottle : public io::Object {
public:
    Bottle();
    ~Bottle() override;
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
    void draw(Zesty::Graphics& graphics);
    void draw_marks(Zesty::Graphics& graphics);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace quarn::lexorb
