#pragma once
#include <map>
#include <memory>

namespace Zesty {
class Font;
class Image;
class MemoryImage;
} // namespace Zesty

namespace quarn::lexorb {

// One 68 x 68 picture per letter, the letter drawn in white and centred, made at the
// first request. The application owns one; the cell pictures and the task icons use it.
class LetterImageCache {
public:
    static constexpr int size = 68;
    static constexpr const char* font_path = "root/symbols/font";

    // Letters in the font of "root/symbols/font" of the process-wide skin.
    LetterImageCache();
    // Letters in the given font (not owned), whatever the skin holds.
    explicit LetterImageCache(Zesty::Font* font);
    ~LetterImageCache();
    LetterImageCache(const LetterImageCache&) = delete;
    LetterImageCache& operator=(const LetterImageCache&) = delete;

    // Throws the skin's error when the font is missing (or there is no skin).
    Zesty::Image* get(char letter);
    std::size_t image_count() const { return images_.size(); }

private:
    Zesty::Font* font();

    Zesty::Font* font_ = nullptr;
    std::map<char, std::unique_ptr<Zesty::MemoryImage>> images_;
};

} // namespace quarn::lexorb
