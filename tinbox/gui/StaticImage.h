#pragma once
#include "tinbox/gui/Control.h"
#include "tinbox/gui/ImageSpot.h"

#include <string>

namespace Zesty {
class Image;
}

namespace quarn::tinbox {

// A control that shows one picture through an image spot and takes no input. The
// picture is not owned: it belongs to the skin's cache, the resource manager or the
// caller of set_image, and must outlive the control.
class StaticImage : public BasicStatic {
public:
    // Placed from the skin, no parent; the picture comes from the skin path.
    explicit StaticImage(const std::string& skin_path);
    // Attached to the parent, no picture, size (0, 0).
    explicit StaticImage(Control* parent);
    StaticImage(Control* parent, const std::string& skin_path);
    ~StaticImage() override;

    // A picture resizes the control to its own size; null only clears the spot.
    void set_image(Zesty::Image* image);
    Zesty::Image* image() const { return spot_.image(); }
    void set_image_scale(float scale);
    // (0, 0) without a picture.
    Zesty::Point image_size() const { return spot_.image_size(); }
    const ImageSpot& spot() const { return spot_; }

    void draw(Zesty::Graphics* graphics) override;
    void on_size_changed() override;

private:
    void load_image();

    ImageSpot spot_;
};

} // namespace quarn::tinbox
