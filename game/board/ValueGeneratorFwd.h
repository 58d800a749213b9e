#pragma once
#include "core/StreamObject.h"

namespace quarn::lexorb {

// Draws the letter of every new cell. Letters are bytes of the language's code page,
// handled as signed 8-bit values.
class ValueGenerator : public io::Object {
public:
    // Replaces the weight of a letter that has an entry; other letters are ignored.
    virtual void set_probability(char letter, float weight) = 0;
    // The entry's weight; 0 for a letter without an entry.
    virtual float probability(char letter) = 0;
    // A drawn letter; 0 when there are no entries.
    virtual char generate() = 0;
};

} // namespace quarn::lexorb
