#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/graphics/Font.h"

namespace platform {
class SystemFont;
}

namespace Zesty {

class DDImage;
class ZestyAppBase;

// A font installed on the system. Measures with the system font service and draws
// either straight onto a display surface or, for any other destination, through a
// temporary image whose alpha is derived from the text drawn on white and on black.
class SysFont : public Font {
public:
    // Sized with the screen's logical pixels per inch. The char set is accepted for the
    // callers' sake; text is always the program's 8-bit code page.
    SysFont(ZestyAppBase* app, const std::string& face, int pointSize, int charSet, bool bold, bool italic,
            bool underline);
    // The global application's font, sized at 96 pixels per inch.
    SysFont(const std::string& face, int pointSize, bool bold, bool italic, bool underline);
    SysFont(const SysFont& other);
    SysFont& operator=(const SysFont&) = delete;
    ~SysFont() override;

    int GetStringWidth(const std::string& text) override;
    void DrawString(Graphics* graphics, int x, int y, const std::string& text, const Color& color,
                    const Rect& clip) override;
    Font* Clone() override;

    // Pixel height of a point size at a resolution, rounded as the system's MulDiv does.
    static int PixelHeight(int pointSize, int resolution);

    // Turns a pixel drawn on white and the same pixel drawn on black into one ARGB
    // pixel whose colour and alpha reproduce both over any background.
    static std::uint32_t DerivePixel(std::uint32_t onWhite, std::uint32_t onBlack);

    std::unique_ptr<platform::SystemFont> mFont; // null when no face could be made
    ZestyAppBase* mApp = nullptr;
    bool mDrawShadow = false;
    bool mSimulateBold = false;

protected:
    void CreateGdiFont(ZestyAppBase* app, const std::string& face, int pointSize, int charSet, bool bold,
                       bool italic, bool underline, bool useScreenResolution);

private:
    void DrawOnSurface(Graphics* graphics, DDImage* image, int x, int y, const std::string& text,
                       const Color& color, const Rect& clip);
    void DrawThroughImage(Graphics* graphics, int x, int y, const std::string& text, const Color& color);
};

} // namespace Zesty
