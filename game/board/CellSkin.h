#pragma once
#include "core/StreamObject.h"

namespace Zesty {
class Image;
}

namespace quarn::lexorb {

// The pieces a cell picture is composed of; each may be absent (null).
class CellSkin : public io::Object {
public:
    virtual Zesty::Image* normal() = 0;
    virtual Zesty::Image* active() = 0;
    virtual Zesty::Image* valid() = 0;
    virtual Zesty::Image* invalid() = 0;
    virtual Zesty::Image* selected() = 0;
    virtual Zesty::Image* glyph(char letter) = 0;
    virtual Zesty::Image* price_mark(int group) = 0;
    virtual Zesty::Image* star() = 0;
};

} // namespace quarn::lexorb
