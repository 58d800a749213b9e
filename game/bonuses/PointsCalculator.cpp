/*
 * Serializes the multiplier and scores a word by summing its cells' price-group points, then
 * scaling by the settings' length factor and the current multiplier.
 */
#include "game/bonuses/PointsCalculator.h"

#include "core/Factory.h"
#include "core/ObjectStream.h"
#include "game/board/BoardServices.h"
#include "game/board/Word.h"
#include "game/words/PointsSettings.h"

QUARN_STREAM_FACTORY(quarn::lexorb::SimplePointsCalculator, "class quarn::lexorb::SimplePointsCalculator");

namespace quarn::lexorb {

void SimplePointsCalculator::save(io::OStream& out) const
{
    // Version 0, then the multiplier, so a multiplier in force survives a save and load.
    out.write_u32(0);
    out.write(multiplier_);
}

void SimplePointsCalculator::load(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
    in.read(multiplier_);
}

int SimplePointsCalculator::points(const Word& word) const
{
    const PointsSettings& settings = board_points_settings();
    float sum = 0.0f;
    for (const CellRef& cell : word.cells()) {
        // A price group outside 0 to 2 adds nothing.
        switch (cell->price_group()) {
        case 0:
            sum += static_cast<float>(settings.low_points());
            break;
        case 1:
            sum += static_cast<float>(settings.normal_points());
            break;
        case 2:
            sum += static_cast<float>(settings.high_points());
            break;
        default:
            break;
        }
    }
    const float factor = settings.length_factor(static_cast<int>(word.cells().size()));
    // Adding 0.5 before truncation rounds a non-negative total: sum 5, factor 1.25 and multiplier
    // 1 give 6.75, which becomes 6.
    return static_cast<int>(factor * sum * multiplier_ + 0.5f);
}

} // namespace quarn::lexorb
