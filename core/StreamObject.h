#pragma once
#include <type_traits>

namespace quarn::io {

// Saved letter maps are ordered as signed bytes; an unsigned char would read them back
// in another order.
static_assert(std::is_signed_v<char>, "char must be signed (build with -fsigned-char)");

class OStream;
class IStream;

// Base of every class that writes itself to an object stream. Classes with several
// bases list it first.
class Object {
public:
    virtual ~Object() = default;
    // Writes the object's body.
    virtual void save(OStream& out) const = 0;
    // Reads the body into a freshly made object.
    virtual void load(IStream& in) = 0;
};

} // namespace quarn::io
