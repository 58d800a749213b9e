/*
 * Keeps process-wide skin settings, set before create_skin, and one current Skin built from them
 * that instance returns. A Skin reads the resource manifest, then flattens a layout XML file and a
 * strings XML file into two path-keyed maps. Typed getters parse layout attributes, with a zero,
 * empty or black result when one is missing or malformed, and text lookups fall back to the key
 * itself. Images and fonts by id come from the resource manager and throw when absent, while image
 * files named by a layout path are loaded through the application and cached by path.
 * load_resources loads a manager group and throws when that fails.
 */
#include "tinbox/gui/Skin.h"

#include "core/Exception.h"
#include "core/Log.h"
#include "core/TextArguments.h"
#include "engine/ZestyAppBase.h"
#include "engine/graphics/Image.h"
#include "engine/resources/XMLParser.h"
#include "tinbox/XmlDocument.h"

#include "engine/resources/ResourceManager.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace quarn::tinbox {

namespace {

// The values create_skin reads; each set_* function changes only what the next skin is built from.
struct Settings {
    std::string skin_file;
    std::string language;
    std::string strings_file;
    std::string resources_file = "properties/resources.xml";
    // data_prefix is fixed and is put before every file path that Skin::path returns.
    const std::string data_prefix = "data/";
    Zesty::Point base_size;
};

Settings& settings()
{
    // A function-local static is built on first use, so a setter called during static
    // initialisation still finds it.
    static Settings instance;
    return instance;
}

std::unique_ptr<Skin>& current_skin()
{
    static std::unique_ptr<Skin> skin;
    return skin;
}

constexpr const char* source_file = "tinbox/gui/Skin";

// One XML file into one map: attributes under "section/tag/@name", texts under the
// path of the element holding them. What was read before a fault stays.
void flatten(const std::string& file_name, Skin::Map& map)
{
    // An unopened file returns at once, leaving the map as it was, with nothing logged.
    Zesty::XMLParser reader;
    if (!reader.OpenFile(file_name))
        return;
    Zesty::XMLElement element;
    while (reader.NextElement(&element)) {
        if (element.Type == Zesty::XMLElement::TYPE_START) {
            // An attribute of tag c in section a/b is stored as "a/b/c/@d"; a later file or
            // element with the same key overwrites the earlier value.
            for (const auto& [name, value] : element.Attributes)
                map[element.Section + "/" + element.Value + "/@" + name] = value;
        } else if (element.Type == Zesty::XMLElement::TYPE_ELEMENT) {
            map[element.Section] = element.Value;
        }
    }
    if (reader.HasFailed())
        xml::log_reader_error(reader);
}

} // namespace

void set_skin_file(const char* name)
{
    // A null argument stores an empty string, and the Skin constructor skips an empty file name.
    settings().skin_file = name ? name : "";
}

void set_skin_language(const char* code)
{
    settings().language = code ? code : "";
}

void set_strings_file(const char* name)
{
    settings().strings_file = name ? name : "";
}

void set_resources_file(const std::string& name)
{
    settings().resources_file = name;
}

const std::string& skin_file()
{
    return settings().skin_file;
}

const std::string& skin_language()
{
    return settings().language;
}

const std::string& strings_file()
{
    return settings().strings_file;
}

const std::string& resources_file()
{
    return settings().resources_file;
}

const std::string& data_prefix()
{
    return settings().data_prefix;
}

void set_skin_base_size(int width, int height)
{
    settings().base_size = Zesty::Point(width, height);
}

void create_skin(Zesty::ResourceManager* manager)
{
    const Settings& s = settings();
    // Building the new skin can throw, and the current skin then stays as it was.
    auto skin = std::make_unique<Skin>(manager, s.skin_file, s.language, s.strings_file);
    // The new skin is in place before the old one goes.
    std::unique_ptr<Skin> old = std::move(current_skin());
    // The old skin is destroyed only when this function returns, so during its destruction
    // instance already returns the new one.
    current_skin() = std::move(skin);
}

void create_skin_and_load(Zesty::ResourceManager* manager, const std::string& group)
{
    create_skin(manager);
    // If loading throws, the new skin stays installed.
    current_skin()->load_resources(group);
}

Skin* Skin::instance()
{
    return current_skin().get();
}

Skin& Skin::required(const std::string& needed_by)
{
    Skin* skin = instance();
    // The message names the caller, so the thrown error shows who needed the skin.
    if (!skin)
        throw std::runtime_error(needed_by + " needs the skin");
    return *skin;
}

Zesty::Point Skin::base_size()
{
    return settings().base_size;
}

Skin::Skin(Zesty::ResourceManager* manager, const std::string& skin_file, const std::string& language,
           const std::string& strings_file)
    : manager_(manager), language_(language)
{
    // The manifest is read from the resources file set at construction time, before either XML
    // file is flattened.
    read_manifest();
    if (!skin_file.empty())
        flatten(skin_file, layout_);
    if (!strings_file.empty())
        flatten(strings_file, texts_);
}

Skin::~Skin() = default;

const std::string* Skin::find_attribute(const std::string& path, const std::string& attribute) const
{
    const auto it = layout_.find(path + "/@" + attribute);
    // The pointer refers into layout_ and stays valid only while that map is not changed.
    return it == layout_.end() ? nullptr : &it->second;
}

bool Skin::has_key(const std::string& key) const
{
    // The key is the full flattened path, with no "/@" added.
    return layout_.count(key) != 0;
}

bool Skin::has_attribute(const std::string& path, const std::string& attribute) const
{
    return find_attribute(path, attribute) != nullptr;
}

std::string Skin::attribute(const std::string& path, const std::string& attribute) const
{
    const std::string* value = find_attribute(path, attribute);
    // A missing attribute and an empty one both give an empty string; optional_attribute tells
    // them apart and leaves out untouched when missing.
    return value ? *value : std::string();
}

bool Skin::optional_attribute(const std::string& path, const std::string& attribute, std::string& out) const
{
    const std::string* value = find_attribute(path, attribute);
    if (!value)
        return false;
    out = *value;
    return true;
}

int Skin::int_attribute(const std::string& path, const std::string& attribute) const
{
    const std::string* value = find_attribute(path, attribute);
    if (!value)
        return 0;
    // atoi's reading, kept inside the int range.
    const long long n = std::strtoll(value->c_str(), nullptr, 10);
    // Out-of-range values clamp: "3000000000" gives INT_MAX, and text that is not a number gives
    // 0.
    return n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : static_cast<int>(n);
}

float Skin::float_attribute(const std::string& path, const std::string& attribute) const
{
    const std::string* value = find_attribute(path, attribute);
    if (!value)
        return 0.0f;
    const double d = std::atof(value->c_str());
    // Finite values beyond float range clamp, so "1e40" gives FLT_MAX; infinities and NaN are
    // converted as they are.
    if (std::isfinite(d) && std::fabs(d) > FLT_MAX)
        return d > 0 ? FLT_MAX : -FLT_MAX;
    return static_cast<float>(d);
}

bool Skin::bool_attribute(const std::string& path, const std::string& attribute) const
{
    const std::string* value = find_attribute(path, attribute);
    // Only the exact text "true" counts; "True" or "1" is false.
    return value && *value == "true";
}

std::string Skin::path(const std::string& path) const
{
    // A missing path attribute yields the prefix alone, "data/".
    return data_prefix() + attribute(path, "path");
}

Zesty::Point Skin::point_attribute(const std::string& path, const char* attribute) const
{
    std::vector<int> values;
    // The list must hold exactly two numbers: "16,32" gives (16, 32), while "16" or "1,2,3" gives
    // a default Point.
    if (xml::parse_int_list(this->attribute(path, attribute), values, 3) != 2)
        return {};
    return {values[0], values[1]};
}

Zesty::Point Skin::dimensions(const std::string& path) const
{
    return point_attribute(path, "dimensions");
}

Zesty::Point Skin::position(const std::string& path) const
{
    return point_attribute(path, "position");
}

Zesty::Point Skin::offset(const std::string& path) const
{
    return point_attribute(path, "offset");
}

Zesty::Color Skin::color(const std::string& path) const
{
    std::vector<int> v;
    const int count = xml::parse_int_list(attribute(path, "color"), v, 5);
    // Three numbers give an opaque colour, so "255,0,0" is red with alpha 255; four or more use
    // the fourth as alpha; any other count gives opaque black.
    if (count == 3)
        return Zesty::Color(v[0], v[1], v[2], 255);
    if (count >= 4)
        return Zesty::Color(v[0], v[1], v[2], v[3]);
    return Zesty::Color(0, 0, 0, 255);
}

Zesty::Font* Skin::font_at(const std::string& path) const
{
    const std::string id = attribute(path, "id");
    // A missing id gives null, but a named font that the manager lacks makes font throw.
    return id.empty() ? nullptr : font(id);
}

Skin::ImageRef Skin::image_at(const std::string& path)
{
    return cached_image(this->path(path));
}

bool Skin::has_text(const std::string& key) const
{
    return texts_.count(key) != 0;
}

std::string Skin::text(const std::string& key) const
{
    const auto it = texts_.find(key);
    // A missing text gives back the key itself, so an untranslated key shows as its own name;
    // text_with_args also returns the bare key, with no arguments applied.
    return it == texts_.end() ? key : it->second;
}

std::string Skin::text_with_args(const std::string& key, const TextArguments& arguments) const
{
    const auto it = texts_.find(key);
    if (it == texts_.end())
        return key;
    std::string text = it->second;
    arguments.apply(text);
    return text;
}

Zesty::Image* Skin::image(const std::string& id) const
{
    Zesty::Image* found = find_image(id);
    if (!found) {
        const std::string text = "Image resource not found: " + id;
        throw_runtime_error({source_file, 259, "quarn::tinbox::Skin::image"}, text.c_str());
    }
    return found;
}

Zesty::Font* Skin::font(const std::string& id) const
{
    Zesty::Font* found = find_font(id);
    if (!found) {
        const std::string text = "Font resource not found: " + id;
        throw_runtime_error({source_file, 319, "quarn::tinbox::Skin::font"}, text.c_str());
    }
    return found;
}

Skin::ImageRef Skin::cached_image(const std::string& file_path)
{
    const auto it = images_.find(file_path);
    if (it != images_.end())
        return it->second;
    // Without an application no load is tried; the null result is cached like any other, so the
    // path is not loaded again.
    Zesty::Image* loaded = Zesty::gZestyApp ? Zesty::gZestyApp->GetImage(file_path, true) : nullptr;
    ImageRef image(loaded);
    images_.emplace(file_path, image);
    return image;
}

void Skin::read_manifest()
{
    // A missing manifest shows later, as a failed load_resources.
    if (manager_)
        manager_->ParseManifest(resources_file());
}

Zesty::Image* Skin::find_image(const std::string& id) const
{
    if (!manager_)
        return nullptr;
    // The manager keeps its own reference until the group is deleted.
    const Zesty::SharedImageHandle handle = manager_->GetImage(id);
    return handle.GetImage();
}

Zesty::Font* Skin::find_font(const std::string& id) const
{
    return manager_ ? manager_->GetFont(id) : nullptr;
}

void Skin::load_resources(const std::string& group)
{
    // A group that is already loaded is not loaded a second time.
    if (manager_ && manager_->IsGroupLoaded(group))
        return;
    if (manager_ && manager_->LoadResources(group))
        return;
    // Every failure is logged to the default error log and then thrown, carrying the manager's
    // error text or a note that no manager exists.
    const std::string error = manager_ ? manager_->GetErrorText() : std::string("No resource manager");
    log_text(default_error_log, error.c_str()) << '\n';
    throw_runtime_error({"tinbox/gui/Skin", 237, "quarn::tinbox::Skin::load_resources"}, error.c_str());
}

} // namespace quarn::tinbox
