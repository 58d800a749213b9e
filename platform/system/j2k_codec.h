#pragma once

namespace platform {

// The optional JPEG 2000 codec library. It is not available on this platform: loading
// always reports it absent, so JPEG 2000 pictures fail to load like any other picture
// that cannot be decoded.
bool load_j2k_codec();
void free_j2k_codec();
bool j2k_codec_loaded();

} // namespace platform
