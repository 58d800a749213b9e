#pragma once
#include "core/Properties.h"

namespace quarn::tinbox {

// The property tree kept in a readable XML file: every element with attributes is a
// group named by its element path, one property per attribute. An element name ending
// in "." is numbered in document order (cell. -> cell.1, cell.2).
class TinboxPropertyManager : public properties::PropertyManager {
public:
    TinboxPropertyManager() = default;
    // Saves what changed as XML, before the base would save in its own form.
    ~TinboxPropertyManager() override;

    // Adds the file's groups; an unreadable file changes nothing.
    bool load(const char* path) override;
    // Keeps the previous file as path + ".bak" and writes the new one atomically; a
    // failed write leaves the previous file in place.
    void save(const char* path) override;

    // The XML text save writes, line ends CR LF.
    std::string to_xml() const;
};

} // namespace quarn::tinbox
