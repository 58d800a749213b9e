#pragma once
#include "tinbox/gui/BasicSpot.h"

namespace Zesty {
class Image;
}

namespace quarn::tinbox {

// Draws one image: unscaled and clipped to the spot, or, with a scale other than 1,
// the whole image stretched into the spot's size times the scale. The owner sizes the
// spot; the image is not owned.
class ImageSpot : public BasicSpot {
public:
    ImageSpot() = default;

    void set_image(Zesty::Image* image) { image_ = image; }
    Zesty::Image* image() const { return image_; }
    void set_scale(float scale) { scale_ = scale; }
    float scale() const { return scale_; }
    // (0, 0) without an image.
    Zesty::Point image_size() const;

    void on_draw(Zesty::Graphics* graphics) override;
    void on_size_changed() override;

private:
    Zesty::Image* image_ = nullptr;
    float scale_ = 1.0f;
};

} // namespace quarn::tinbox
