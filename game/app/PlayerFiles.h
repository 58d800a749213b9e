#pragma once
#include <string>

namespace quarn::lexorb {

// Moves a damaged player file aside, beside it, as "<name>.bad" (or "<name>.bad.1",
// ".bad.2" ... when that is taken), so that the next save cannot write over what it
// still holds. The new path, or empty when the file could not be moved.
std::string keep_damaged_file(const std::string& path);

// For a score table whose file could not be read (`what` names it in the log): the file
// is kept aside as above. When it cannot be, `never_write` is set, and the table leaves
// the file as it is.
void set_damaged_file_aside(const std::string& path, const char* what, bool& never_write);

} // namespace quarn::lexorb
