#include "tinbox/gui/StaticImage.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"

namespace quarn::tinbox {

void StaticImage::set_image(Zesty::Image* image)
{
    image_ = image;
    if (image)
        set_size({image->mWidth, image->mHeight});
    mark_dirty();
}

void StaticImage::draw(Zesty::Graphics* graphics)
{
    if (graphics && image_)
        graphics->DrawImage(image_, 0, 0);
}

} // namespace quarn::tinbox
