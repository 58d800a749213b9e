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

// The flattened levels file as the game's parts read their sections of it.
class LevelsFileValues {
public:
    // A file that cannot be read leaves every value absent.
    explicit LevelsFileValues(const std::string& file);

    bool loaded() const { return loaded_; }
    const std::string& file() const { return file_; }
    // The raw text; false when absent.
    bool text(const std::string& key, std::string& out) const;
    // The value converted; the fallback when absent. A value that is not a number throws
    // the conversion error after logging the file and the key.
    int integer(const std::string& key, int fallback) const;

private:
    std::string file_;
    tinbox::FlatXmlDocument document_;
    bool loaded_ = false;
};

} // namespace quarn::lexorb
