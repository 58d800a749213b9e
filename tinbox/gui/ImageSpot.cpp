/*
 * Draws its image at the spot's position, either as a clipped region at natural size or stretched
 * by the scale.
 */
#include "tinbox/gui/ImageSpot.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"

#include <algorithm>
#include <cstring>

namespace quarn::tinbox {

Zesty::Point ImageSpot::image_size() const
{
    if (!image_)
        return Zesty::Point();
    return Zesty::Point(image_->GetWidth(), image_->GetHeight());
}

void ImageSpot::on_draw(Zesty::Graphics* graphics)
{
    if (!image_ || !graphics)
        return;
    const Zesty::Point at = position();
    const Zesty::Point extent = size();
    const float one = 1.0f;
    // A bitwise comparison, so only exactly 1.0f takes the unscaled path.
    if (std::memcmp(&scale_, &one, sizeof one) == 0) {
        // The region is the image's top-left part, no larger than the spot; for example, a 50x80
        // spot over a 100x40 image draws 50x40.
        graphics->DrawImageRegion(image_, at.mX, at.mY,
                                  Zesty::Rect(0, 0, std::min(extent.mX, image_->GetWidth()),
                                              std::min(extent.mY, image_->GetHeight())));
        return;
    }
    // A NaN or infinite scale would make no sensible box.
    const float width = static_cast<float>(extent.mX) * scale_ + 0.5f;
    // Adding 0.5 before truncation rounds positive sizes; for example, a width of 100 at scale 1.5
    // gives 150.5, which is drawn as 150.
    const float height = static_cast<float>(extent.mY) * scale_ + 0.5f;
    constexpr float limit = 1.0e9f;
    // NaN fails every comparison, so it is caught here along with sizes beyond 1e9 in either
    // direction.
    if (!(width > -limit && width < limit && height > -limit && height < limit))
        return;
    graphics->DrawImageStretched(image_, at.mX, at.mY, static_cast<int>(width), static_cast<int>(height));
}

void ImageSpot::on_size_changed() {}

} // namespace quarn::tinbox
