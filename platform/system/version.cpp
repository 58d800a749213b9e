/*
 * Returns the version string fixed at build time, or this default when the build supplies none.
 */
#include "platform/system/version.h"

#ifndef LEXORB_PRODUCT_VERSION
#define LEXORB_PRODUCT_VERSION "1.0.0.0"
#endif

namespace platform {

std::string product_version()
{
    return LEXORB_PRODUCT_VERSION;
}

} // namespace platform
