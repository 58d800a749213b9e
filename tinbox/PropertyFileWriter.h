#pragma once
#include <string>

namespace quarn::properties {
class PropertyManager;
}

namespace quarn::tinbox {

// The XML text of a property tree, line ends CR LF: the declaration, then one element
// per path component, an element with a group holding one escaped attribute per
// property. A component that came from a repeated element ending in "." (cell.1,
// cell.2, ... numbered in document order) is written back as "cell." in the order of
// its numbers, so a save and a load give the same paths; every other component,
// inner dots included, is written as it stands.
std::string write_property_xml(const properties::PropertyManager& manager);

} // namespace quarn::tinbox
