/*
 * Helpers for saved numbers. The float reader swaps a non-finite value for its start value. The
 * int map is written as a count, then key and value pairs, and is read back until the count is
 * reached or a read fails.
 */
#include "game/core/SavedNumbers.h"

#include "core/Log.h"
#include "core/ObjectStream.h"
#include "game/app/GameLog.h"

#include <cmath>
#include <cstdint>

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

void write_int_map(io::OStream& out, const std::map<int, int>& map)
{
    out.write(static_cast<std::int32_t>(map.size()));
    for (const auto& [key, value] : map) {
        out.write(static_cast<std::int32_t>(key));
        out.write(static_cast<std::int32_t>(value));
    }
}

void read_int_map(io::IStream& in, std::map<int, int>& map)
{
    map.clear();
    std::uint32_t count = 0;
    in.read_u32(count);
    // A damaged count ends with the stream.
    for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
        std::int32_t key = 0;
        std::int32_t value = 0;
        in.read(key);
        if (in.failed())
            break;
        in.read(value);
        if (in.failed())
            break;
        // Indexing overwrites, so a key repeated in the stream keeps its last value.
        map[key] = value;
    }
}

} // namespace quarn::lexorb
