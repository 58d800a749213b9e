#include "platform/system/j2k_codec.h"

namespace platform {

bool load_j2k_codec()
{
    return false;
}

void free_j2k_codec()
{
}

bool j2k_codec_loaded()
{
    return false;
}

} // namespace platform
