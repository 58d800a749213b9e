#include "tinbox/gui/StaticImage.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "tinbox/gui/Skin.h"

namespace quarn::tinbox {

StaticImage::StaticImage(const std::string& skin_path) : BasicStatic(skin_path)
{
    load_image();
}

StaticImage::StaticImage(Control* parent) : BasicStatic(parent, std::string()) {}

StaticImage::StaticImage(Control* parent, const std::string& skin_path) : BasicStatic(parent, skin_path)
{
    load_image();
}

StaticImage::~StaticImage() = default;

void StaticImage::load_image()
{
    Skin* skin = Skin::instance();
    if (skin_path().empty() || !skin)
        return;
    // The skin's own picture file first, then the image resource named by the path.
    Zesty::Image* image = skin->image_at(skin_path()).get();
    if (!image)
        image = skin->find_image(skin_path());
    spot_.set_image(image);
    // The size stays the one the skin gives; the picture is clipped or left short.
    spot_.set_size(size());
    mark_dirty();
}

void StaticImage::set_image(Zesty::Image* image)
{
    spot_.set_image(image);
    if (image)
        set_size({image->GetWidth(), image->GetHeight()});
    mark_dirty();
}

void StaticImage::set_image_scale(float scale)
{
    spot_.set_scale(scale);
    mark_dirty();
}

void StaticImage::draw(Zesty::Graphics* graphics)
{
    if (graphics && spot_.is_visible())
        spot_.draw(graphics);
}

void StaticImage::on_size_changed()
{
    spot_.set_size(size());
}

} // namespace quarn::tinbox
