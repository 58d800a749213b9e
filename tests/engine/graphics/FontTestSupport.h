#pragma once
// An application object that writes down its error pop-ups instead of showing them, and
// helpers to write descriptor files beside copies of the font fixture pictures.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/ZestyAppBase.h"
#include "support/TestSupport.h"

namespace fonttest {

class PopupApp : public Zesty::ZestyAppBase {
public:
    void ShowErrorPopup(const std::string& text) override { popups.push_back(text); }
    std::vector<std::string> popups;
};

// The fixture folder tests/data/fonts.
inline std::string FixtureDir() { return testsupport::data_dir() + "/fonts"; }

// A temporary folder holding the fixture pictures and a descriptor of the given text.
class DescriptorDir {
public:
    DescriptorDir()
    {
        for (const char* name : {"glyphs.png", "outline.png"})
            std::filesystem::copy_file(FixtureDir() + "/" + name, dir.file(name));
    }
    std::string Write(const std::string& text, const std::string& name = "font.txt")
    {
        testsupport::write_file(dir.file(name), text);
        return dir.file(name);
    }
    testsupport::TempDir dir;
};

} // namespace fonttest
