#pragma once
#include "core/StreamObject.h"

#include <string>

namespace quarn::lexorb {

// The dictionary as the word sees it: a pattern of letters, '*' matching any letter,
// looked up with the current tasks' words first.
class Vocabulary : public io::Object {
public:
    // The word matching the pattern, with real letters at the star positions; "" when
    // none matches.
    virtual std::string find(const std::string& pattern) = 0;
    virtual bool first_word(std::string& word) = 0;
    virtual bool next_word(std::string& word) = 0;
    virtual std::string random_word(int length) = 0;
};

} // namespace quarn::lexorb
