#pragma once
#include "tinbox/FlatXmlDocument.h"

#include <string>

namespace quarn::lexorb {

// A value of the levels file, the fallback when the key is absent. A text that is not a
// number is logged with the file and the key, then its conversion error is thrown.
int levels_int(const tinbox::FlatXmlDocument& document, const std::string& file, const std::string& key,
               int fallback);
float levels_float(const tinbox::FlatXmlDocument& document, const std::string& file, const std::string& key,
                   float fallback);

} // namespace quarn::lexorb
