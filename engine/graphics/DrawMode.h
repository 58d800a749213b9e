#pragma once

namespace Zesty {

// How a drawing operation combines with the destination. An int, since callers pass
// modes the receiving operation may not know (it then draws nothing).
using DrawMode = int;

constexpr DrawMode DRAWMODE_NORMAL = 0;   // alpha blend
constexpr DrawMode DRAWMODE_ADDITIVE = 1; // saturating add
constexpr DrawMode DRAWMODE_MULTIPLY = 2; // surfaces and Direct3D only

} // namespace Zesty
