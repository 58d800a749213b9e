#pragma once
#include "support/TestSupport.h"

#include <string>

namespace tinboxtest {

// A file of the application layer's fixtures under tests/data/tinbox.
inline std::string fixture(const char* name) { return testsupport::data_dir() + "/tinbox/" + name; }

} // namespace tinboxtest
