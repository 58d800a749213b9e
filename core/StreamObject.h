#pragma once

namespace quarn::io {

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
