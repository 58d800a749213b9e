#pragma once
#include "core/StreamObject.h"

#include <map>

namespace quarn::lexorb {

// Reads a saved 32-bit float. A value that is not finite (a damaged save) is logged with
// the record and field names and reads as the start value, so it cannot make every
// later step fail.
float read_finite_float(io::IStream& in, float start, const char* record, const char* field);

// A map of whole numbers as saved: the int32 count, then each key and value as int32, in
// ascending key order.
void write_int_map(io::OStream& out, const std::map<int, int>& map);
// Clears the map, then reads the count and the entries, stopping at the first failed
// read; the entries read before it stay.
void read_int_map(io::IStream& in, std::map<int, int>& map);

} // namespace quarn::lexorb
