#pragma once
#include <string>

namespace Zesty {

// The result codes of a display's initialisation, shared by the display and the
// application object's view of it, with their names for error messages.
struct DisplayResult {
    static constexpr int RESULT_OK = 0;
    static constexpr int RESULT_FAIL = 1;
    static constexpr int RESULT_DD_CREATE_FAIL = 2;
    static constexpr int RESULT_SURFACE_FAIL = 3;
    static constexpr int RESULT_EXCLUSIVE_FAIL = 4;
    static constexpr int RESULT_DISPCHANGE_FAIL = 5;
    static constexpr int RESULT_INVALID_COLORDEPTH = 6;
    static constexpr int RESULT_3D_FAIL = 7;

    static std::string ResultName(int code);
};

} // namespace Zesty
