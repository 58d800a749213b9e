#pragma once
#include "tinbox/gui/Control.h"

namespace Zesty {
class Image;
}

namespace quarn::tinbox {

// A control that shows one picture at its top-left corner and takes no input. Only what
// a screen's fade layer needs: an image given in code (not owned).
class StaticImage : public BasicStatic {
public:
    using BasicStatic::BasicStatic;

    void set_image(Zesty::Image* image);
    Zesty::Image* image() const { return image_; }

    void draw(Zesty::Graphics* graphics) override;

private:
    Zesty::Image* image_ = nullptr;
};

} // namespace quarn::tinbox
