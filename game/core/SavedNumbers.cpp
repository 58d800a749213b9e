#include "game/core/SavedNumbers.h"

#include "core/Log.h"
#include "core/ObjectStream.h"
#include "game/app/GameLog.h"

#include <cmath>

namespace quarn::lexorb {

float read_finite_float(io::IStream& in, float start, const char* record, const char* field)
{
    float value = start;
    in.read(value);
    if (std::isfinite(value))
        return value;
    log_text(game_log(), "Saved ") << record << ": " << field << " is not a number; reads as " << start << '\n';
    return start;
}

} // namespace quarn::lexorb
