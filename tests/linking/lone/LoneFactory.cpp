#include "core/Factory.h"

namespace {

// A serialisable class that nothing outside this file names: only its factory makes it.
class LoneRecord : public quarn::io::Object {
public:
    void save(quarn::io::OStream&) const override {}
    void load(quarn::io::IStream&) override {}
};

} // namespace

QUARN_STREAM_FACTORY(LoneRecord, "class quarn::lexorb::LoneRecord");
