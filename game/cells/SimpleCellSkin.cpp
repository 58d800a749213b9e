/*
 * Looks up the cell skin's pictures once from the process-wide skin and serves them to whoever
 * draws cells. Letter pictures are fetched from the application's letter images on every call.
 * Saving writes only a version word, because the pictures are looked up from the skin again
 * whenever the object is constructed.
 */
#include "game/cells/SimpleCellSkin.h"

#include "core/Factory.h"
#include "core/ObjectStream.h"
#include "game/app/App.h"
#include "game/cells/LetterImageCache.h"
#include "tinbox/gui/Skin.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace quarn::lexorb {

QUARN_STREAM_FACTORY(quarn::lexorb::SimpleCellSkin, "class quarn::lexorb::SimpleCellSkin");

namespace {

constexpr std::uint32_t record_version = 0;

tinbox::Skin& current_skin()
{
    return tinbox::Skin::required("The cell pictures");
}

} // namespace

SimpleCellSkin::SimpleCellSkin()
{
    const tinbox::Skin& skin = current_skin();
    const std::string base = root;
    normal_ = skin.image(base + "/normal");
    active_ = skin.image(base + "/active");
    valid_ = skin.image(base + "/valid");
    invalid_ = skin.image(base + "/invalid");
    selected_ = skin.image(base + "/selected");
    star_ = skin.image(base + "/cell_by_star");
    // Each price mark is read under its group number as text: cell_price_group/0, /1 and /2.
    for (std::size_t group = 0; group < price_marks_.size(); ++group)
        price_marks_[group] = skin.image(base + "/cell_price_group/" + std::to_string(group));
}

void SimpleCellSkin::save(io::OStream& out) const
{
    out.write_u32(record_version);
}

void SimpleCellSkin::load(io::IStream& in)
{
    std::uint32_t version = 0;
    // The version is read but not checked; the record holds nothing else.
    in.read_u32(version);
}

Zesty::Image* SimpleCellSkin::glyph(char letter)
{
    App* app = App::instance();
    // The application is looked up on each call, so a skin made before the letter images exist
    // still finds them later.
    LetterImageCache* letters = app ? app->letter_images() : nullptr;
    return letters ? letters->get(letter) : nullptr;
}

Zesty::Image* SimpleCellSkin::price_mark(int group)
{
    // Group indices outside the array give null rather than reading past it.
    if (group < 0 || group >= static_cast<int>(price_marks_.size()))
        return nullptr;
    return price_marks_[static_cast<std::size_t>(group)];
}

} // namespace quarn::lexorb
