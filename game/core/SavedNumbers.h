#pragma once
#include "core/StreamObject.h"

namespace quarn::lexorb {

// Reads a saved 32-bit float. A value that is not finite (a damaged save) is logged with
// the record and field names and reads as the start value, so it cannot make every
// later step fail.
float read_finite_float(io::IStream& in, float start, const char* record, const char* field);

} // namespace quarn::lexorb
