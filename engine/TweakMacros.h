#pragma once
// The short names of a marked literal, for the source files that use them: M(value) and
// M1(value) to M9(value). Included last, since any later header's M( would expand.
#include "engine/Tweak.h"

#define M(v) ZESTY_TWEAK(v)
#define M1(v) ZESTY_TWEAK(v)
#define M2(v) ZESTY_TWEAK(v)
#define M3(v) ZESTY_TWEAK(v)
#define M4(v) ZESTY_TWEAK(v)
#define M5(v) ZESTY_TWEAK(v)
#define M6(v) ZESTY_TWEAK(v)
#define M7(v) ZESTY_TWEAK(v)
#define M8(v) ZESTY_TWEAK(v)
#define M9(v) ZESTY_TWEAK(v)
