#pragma once
// A process-wide skin for one test: pictures of the test's choosing written as TGA
// files into one resource group, system fonts under given ids, and the layout and texts
// given as the inner XML of the skin's and the strings' root elements.
#include "engine/ZestyAppBase.h"
#include "support/TestSupport.h"
#include "tinbox/ResourceManager.h"
#include "tinbox/gui/ControlsFixture.h"
#include "tinbox/gui/Skin.h"

#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct SkinPicture {
    std::string id;
    std::string tga;  // the file's bytes
    int columns = 1;  // cels of an animation
};

class PictureSkin {
public:
    PictureSkin(const std::vector<SkinPicture>& pictures, const std::vector<std::string>& fonts,
                const std::string& layout, const std::string& texts)
    {
        app.mWidth = 800;
        app.mHeight = 600;
        std::string manifest = "<ResourceManifest>\n  <Resources id=\"test\">\n    <SetDefaults path=\"" +
                               dir.path() + "\"/>\n";
        int n = 0;
        for (const SkinPicture& picture : pictures) {
            const std::string file = "p" + std::to_string(n++) + ".tga";
            write_file(dir.file(file), picture.tga);
            manifest += "    <Image id=\"" + picture.id + "\" path=\"" + file + "\" cols=\"" +
                        std::to_string(picture.columns) + "\"/>\n";
        }
        for (const std::string& font : fonts)
            manifest += "    <Font id=\"" + font + "\" path=\"!sys:DejaVu Sans\" size=\"12\"/>\n";
        manifest += "  </Resources>\n</ResourceManifest>\n";
        write_file(dir.file("resources.xml"), manifest);
        write_file(dir.file("skin.xml"), "<root>\n" + layout + "</root>\n");
        write_file(dir.file("strings.xml"), "<root>\n" + texts + "</root>\n");
        quarn::tinbox::set_resources_file(dir.file("resources.xml"));
        const std::string skin = dir.file("skin.xml"), strings = dir.file("strings.xml");
        quarn::tinbox::set_skin_file(skin.c_str());
        quarn::tinbox::set_strings_file(strings.c_str());
        quarn::tinbox::set_skin_base_size(800, 600);
        quarn::tinbox::create_skin_and_load(&manager, "test");
    }
    ~PictureSkin()
    {
        quarn::tinbox::set_resources_file("properties/resources.xml");
        quarn::tinbox::set_skin_file("");
        quarn::tinbox::set_strings_file("");
        quarn::tinbox::create_skin(nullptr);
    }
    PictureSkin(const PictureSkin&) = delete;
    PictureSkin& operator=(const PictureSkin&) = delete;

    quarn::tinbox::Skin& skin() { return *quarn::tinbox::Skin::instance(); }

    TempDir dir;
    Zesty::ZestyAppBase app;
    quarn::tinbox::ResourceManager manager{&app};
};

} // namespace testsupport
