// The program's letter images and the clearing of the composed cell pictures at exit,
// handed to the application through its seams, and the board's cell pictures.
#include "game/app/AppSeams.h"
#include "game/board/BoardServices.h"
#include "game/cells/CellImageCache.h"
#include "game/cells/LetterImageCache.h"
#include "game/cells/SkinCellPictures.h"

namespace quarn::lexorb {

namespace {

[[maybe_unused]] const bool installed = [] {
    GameSeams& seams = installed_game_seams();
    seams.make_letter_images = [] { return std::make_shared<LetterImageCache>(); };
    seams.clear_cell_image_cache = [] { CellImageCache::instance().clear(); };
    // Kept for the whole process: the board holds it by pointer.
    static SkinCellPictures pictures;
    board_services().pictures = &pictures;
    return true;
}();

} // namespace

} // namespace quarn::lexorb
