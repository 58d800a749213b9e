#pragma once
#include "engine/graphics/Color.h"
#include "engine/graphics/Point.h"

#include <map>
#include <memory>
#include <string>

namespace Zesty {
class Font;
class Image;
class ResourceManager;
} // namespace Zesty

namespace quarn {
class TextArguments;
}

namespace quarn::tinbox {

// Settings from which the next skin is built.
void set_skin_file(const char* name);
void set_skin_language(const char* code);
void set_strings_file(const char* name);
void set_resources_file(const std::string& name);
const std::string& skin_file();
const std::string& skin_language();
const std::string& strings_file();
// "properties/resources.xml" until set.
const std::string& resources_file();
// "data/": put before every picture path taken from the skin.
const std::string& data_prefix();
void set_skin_base_size(int width, int height);

// Builds a skin from the settings and makes it the process-wide one; only then is the
// previous skin deleted.
void create_skin(Zesty::ResourceManager* manager);
void create_skin_and_load(Zesty::ResourceManager* manager, const std::string& group);

// Layout values, texts, pictures and resources by skin path. The skin file and the
// strings file are flattened into maps: "path/@attribute" for attributes, "path" for the
// text inside an element; paths start with the root element's name, except the root's
// own attributes ("/root/@version").
class Skin {
public:
    using Map = std::map<std::string, std::string>;
    using ImageRef = std::shared_ptr<Zesty::Image>;

    // Reads the manifest through the manager (which may be null), then the two files;
    // files that cannot be read leave their maps empty.
    Skin(Zesty::ResourceManager* manager, const std::string& skin_file, const std::string& language,
         const std::string& strings_file);
    ~Skin();
    Skin(const Skin&) = delete;
    Skin& operator=(const Skin&) = delete;

    static Skin* instance();
    // The process-wide skin; without one, throws a runtime error saying that `needed_by`
    // needs the skin.
    static Skin& required(const std::string& needed_by);
    static Zesty::Point base_size();

    bool has_key(const std::string& key) const;
    bool has_attribute(const std::string& path, const std::string& attribute) const;
    // Empty when absent.
    std::string attribute(const std::string& path, const std::string& attribute) const;
    bool optional_attribute(const std::string& path, const std::string& attribute, std::string& out) const;
    // atoi / atof of the text (clamped to the type's range); 0 when absent.
    int int_attribute(const std::string& path, const std::string& attribute) const;
    float float_attribute(const std::string& path, const std::string& attribute) const;
    // True only for the exact text "true".
    bool bool_attribute(const std::string& path, const std::string& attribute) const;
    // "data/" + the attribute "path".
    std::string path(const std::string& path) const;
    // Exactly two integers, else (0, 0).
    Zesty::Point dimensions(const std::string& path) const;
    Zesty::Point position(const std::string& path) const;
    Zesty::Point offset(const std::string& path) const;
    // Three integers (opaque) or four or five (the fourth is alpha); else opaque black.
    Zesty::Color color(const std::string& path) const;
    // The font named by the attribute "id"; null when there is no id, throws when the
    // manager lacks that font.
    Zesty::Font* font_at(const std::string& path) const;
    ImageRef image_at(const std::string& path);

    bool has_text(const std::string& key) const;
    // The key itself when absent.
    std::string text(const std::string& key) const;
    // With the arguments substituted; the bare key when absent.
    std::string text_with_args(const std::string& key, const TextArguments& arguments) const;

    // Null when the manager has no loaded resource of that id.
    Zesty::Image* find_image(const std::string& id) const;
    Zesty::Font* find_font(const std::string& id) const;
    // Throw "Image resource not found: <id>" / "Font resource not found: <id>".
    Zesty::Image* image(const std::string& id) const;
    Zesty::Font* font(const std::string& id) const;
    // Loads the group unless it is loaded; a failure is logged and thrown with the
    // manager's error text.
    void load_resources(const std::string& group);

    // The picture file loaded once through the application; a failed load is kept as
    // null too, so it is not tried again.
    ImageRef cached_image(const std::string& file_path);

    const Map& layout() const { return layout_; }
    const Map& texts() const { return texts_; }
    const std::string& language() const { return language_; }
    Zesty::ResourceManager* resource_manager() const { return manager_; }

private:
    void read_manifest();
    const std::string* find_attribute(const std::string& path, const std::string& attribute) const;
    Zesty::Point point_attribute(const std::string& path, const char* attribute) const;

    Zesty::ResourceManager* manager_;
    std::string language_;
    Map layout_;
    Map texts_;
    std::map<std::string, ImageRef> images_;
};

} // namespace quarn::tinbox
