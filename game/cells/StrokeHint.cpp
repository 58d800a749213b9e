/*
 * Draws a pointer made of copies of one skin animation, one at each point of a path picture,
 * offset from the hint's position. The path is read at construction; the spots are built on the
 * first update, then all are updated and drawn together.
 */
#include "game/cells/StrokeHint.h"

#include "tinbox/gui/Skin.h"

#include <stdexcept>

namespace quarn::lexorb {

namespace {

const tinbox::Skin& process_skin()
{
    const tinbox::Skin* skin = tinbox::Skin::instance();
    if (!skin)
        throw std::runtime_error("A stroke hint needs the skin, and there is none");
    return *skin;
}

} // namespace

// The delegated constructor stored the process skin; clearing it makes skin() look up the
// process-wide skin again on each call.
StrokeHint::StrokeHint(const std::string& name) : StrokeHint(name, process_skin())
{
    skin_ = nullptr;
}

StrokeHint::StrokeHint(const std::string& name, const tinbox::Skin& skin)
    : name_(name), path_(skin.image(name + "_path")), skin_(&skin)
{
}

StrokeHint::~StrokeHint() = default;

const tinbox::Skin& StrokeHint::skin() const
{
    return skin_ ? *skin_ : process_skin();
}

void StrokeHint::build_spots()
{
    spots_.clear();
    const Zesty::Point origin = position();
    for (int i = 0; i < path_.size(); ++i) {
        auto spot = std::make_shared<tinbox::AnimationSpot>();
        tinbox::apply_animation_skin(*spot, name_, skin());
        const Zesty::Point& point = path_.position(i);
        // Each spot sits at the hint's position plus its point: a hint at (100, 50) and a point
        // (10, -5) give (110, 45).
        spot->set_position(Zesty::Point(origin.mX + point.mX, origin.mY + point.mY));
        spot->play();
        spots_.push_back(std::move(spot));
    }
}

bool StrokeHint::update(float seconds)
{
    if (spots_.empty())
        build_spots();
    for (const auto& spot : spots_)
        spot->update(seconds);
    return true;
}

void StrokeHint::on_draw(Zesty::Graphics* graphics)
{
    for (const auto& spot : spots_)
        spot->draw(graphics);
}

} // namespace quarn::lexorb
