/*
 * Holds a configuration file as a map from section path to an ordered list of name and text
 * entries, reads it from XML and writes it back as nested XML elements. Every key goes through
 * split_key to find its section and name, and find, add and the get and set templates all use that
 * split. load_configuration runs reload_all after each load so that each registered value fills in
 * a missing or invalid default. It then writes the application file only if that changed it, and
 * always saves the user file. The path helpers decide where the files live.
 */
#include "tinbox/ConfigFile.h"

#include "core/File.h"
#include "core/Log.h"
#include "engine/resources/XMLParser.h"
#include "platform/system/error.h"
#include "platform/system/files.h"
#include "platform/system/folders.h"
#include "tinbox/PathManager.h"
#include "tinbox/TextFileWriter.h"
#include "tinbox/XmlDocument.h"

#include <map>
#include <memory>

namespace quarn::tinbox {

void ConfigFile::split_key(const std::string& key, std::string& section, std::string& name)
{
    // The last '@' splits the key, and the character just before it is taken as the '/' separator
    // and dropped. "options/@music_volume" gives section "options" and name "music_volume", while
    // "@x" gives an empty section.
    const std::size_t at = key.rfind('@');
    if (at == std::string::npos) {
        section = key;
        name = key;
        return;
    }
    name = key.substr(at + 1);
    section = at == 0 ? std::string() : key.substr(0, at - 1);
}

const ConfigAttribute* ConfigFile::find(const std::string& key) const
{
    std::string section;
    std::string name;
    split_key(key, section, name);
    const auto it = sections_.find(section);
    if (it == sections_.end())
        return nullptr;
    // A linear scan, so a name added twice keeps both entries and the earlier one wins.
    for (const Entry& entry : it->second)
        if (entry.first == name)
            return &entry.second;
    return nullptr;
}

ConfigAttribute* ConfigFile::find(const std::string& key)
{
    // The object is non-const here, so casting the const result back lets one lookup serve both
    // overloads.
    return const_cast<ConfigAttribute*>(static_cast<const ConfigFile*>(this)->find(key));
}

void ConfigFile::add(const std::string& key, const std::string& text)
{
    std::string section;
    std::string name;
    split_key(key, section, name);
    sections_[section].emplace_back(name, ConfigAttribute(text));
}

bool ConfigFile::load(const std::string& file_name)
{
    // Cleared first, so a failed load leaves the file empty instead of holding an older file's
    // values. The user fallback in load_configuration therefore starts from nothing either way.
    sections_.clear();
    // Looked at first as the player's files are read, without waiting: the reader below
    // would wait for good on a pipe in the file's place, before any window. Only a regular
    // file is read; a missing one may still come from an archive.
    const platform::FileBytes probe = platform::read_regular_file(platform::native_path(file_name), 0);
    if (probe.state == platform::FileReadState::unreadable) {
        log_text(default_warning_log, "The configuration file ")
            << file_name << " cannot be read (" << probe.reason << "); it is not used\n";
        return false;
    }
    Zesty::XMLParser reader;
    if (!reader.OpenFile(file_name))
        return false;
    Zesty::XMLElement element;
    while (reader.NextElement(&element)) {
        // End tags and elements without attributes carry no values, so an element that holds only
        // children creates no section of its own.
        if (element.Type != Zesty::XMLElement::TYPE_START || element.Attributes.empty())
            continue;
        // The root element's name is dropped: options inside the root is "options".
        std::string path = element.Section + "/" + element.Value;
        // Everything up to the first '/' is the root's name: with Section "root/a" and Value "b",
        // the path "root/a/b" becomes "a/b".
        path.erase(0, path.find('/') + 1);
        Section& section = sections_[path];
        // Attributes are appended in file order, and a repeated element with the same path adds to
        // the same section.
        for (const auto& [name, value] : element.Attributes)
            section.emplace_back(name, ConfigAttribute(value));
    }
    // A parse fault is only logged, and the entries read before it are kept, so true is still
    // returned.
    if (reader.HasFailed())
        xml::log_reader_error(reader);
    return true;
}

namespace {

// The system's reason for the last failed step, or a plain word where it gives none.
std::string failure_reason()
{
    // Called straight after the failing step, so that no later system call can replace the error
    // it reports.
    const std::string text = platform::error_text(platform::last_error());
    return text.empty() ? std::string("the file could not be written") : text;
}

// One element of the file: the values of the section it stands for, if any, and the
// elements inside it (section "a/b" is the element b inside a).
struct SectionElement {
    const ConfigFile::Section* entries = nullptr;
    std::map<std::string, std::unique_ptr<SectionElement>> children;
};

void write_section(std::string& out, const std::string& name, const SectionElement& element, int depth)
{
    // Two spaces per level; the root's children are written at depth 1.
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    out += indent + "<" + name;
    if (element.entries)
        for (const auto& [key, value] : *element.entries)
            out += "\r\n" + indent + "  " + key + "=\"" + escape_xml(value.text()) + "\"";
    // An element without children is closed with "/>", so a section with no subsections is a
    // single element.
    if (element.children.empty()) {
        out += "/>\r\n";
        return;
    }
    out += ">\r\n";
    for (const auto& [child_name, child] : element.children)
        write_section(out, child_name, *child, depth + 1);
    out += indent + "</" + name + ">\r\n";
}

} // namespace

std::string ConfigFile::text() const
{
    SectionElement root;
    for (const auto& [path, entries] : sections_) {
        SectionElement* element = &root;
        std::size_t start = 0;
        for (;;) {
            const std::size_t slash = path.find('/', start);
            // Each component walks one level down, creating elements as needed. For "a/b" this
            // makes or reuses a, then b, and b gets the entries. If "a" is also a section, it is
            // visited first in map order, so one element can carry both values and children.
            std::unique_ptr<SectionElement>& child = element->children[path.substr(start, slash - start)];
            if (!child)
                child = std::make_unique<SectionElement>();
            element = child.get();
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
        element->entries = &entries;
    }
    std::string out = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<root>\r\n";
    // Both levels come from std::map, so elements are written sorted by name, whatever order the
    // file was read in.
    for (const auto& [name, element] : root.children)
        write_section(out, name, *element, 1);
    out += "</root>\r\n";
    return out;
}

bool ConfigFile::save(const std::string& file_name, std::string* reason) const
{
    if (write_file_atomically(file_name, text()))
        return true;
    if (reason)
        *reason = failure_reason();
    return false;
}

void ConfigFile::reload_all()
{
    for (BasicConfigValue* value : values_)
        value->reload();
}

void BasicConfigValue::report_unconvertible(const std::string& text) const
{
    log_text(default_warning_log, "Configuration value ")
        << key_ << " = \"" << text << "\" is not valid; its default is used\n";
}

ConfigFile& application_config()
{
    // A function-local static is built on its first call, so values that register themselves
    // during static initialisation find it constructed, whatever the initialisation order.
    static const std::unique_ptr<ConfigFile> file = std::make_unique<ConfigFile>();
    return *file;
}

ConfigFile& user_config()
{
    static const std::unique_ptr<ConfigFile> file = std::make_unique<ConfigFile>();
    return *file;
}

namespace {

std::string user_base_name(const std::string& base_name)
{
    // An empty base name falls back to the program's file name without folder or extension, and to
    // "config" when that is empty.
    if (!base_name.empty())
        return base_name;
    std::string_view folder;
    std::string_view name;
    std::string_view extension;
    const std::string program = platform::program_path();
    split_path(program, folder, name, extension);
    return name.empty() ? std::string("config") : std::string(name);
}

} // namespace

std::string application_config_path(const std::string& base_name)
{
    const std::string folder = platform::program_folder();
    // Without a program folder, base_name is ignored. default_user_config_path returns the same
    // name, so both files then share one file in the working folder. With folder "/opt/game" and
    // base "config", the result is "/opt/game/config/config.cfg.xml".
    if (folder.empty())
        return "_quarn.cfg.xml";
    return folder + "/config/" + base_name + ".cfg.xml";
}

std::string user_config_path(const std::string& base_name)
{
    return PathManager::product_path("config/" + user_base_name(base_name) + "_user.cfg.xml");
}

std::string default_user_config_path(const std::string& base_name)
{
    const std::string folder = platform::program_folder();
    if (folder.empty())
        return "_quarn.cfg.xml";
    return folder + "/config/" + base_name + "_user.cfg.xml";
}

ConfigPaths ConfigPaths::for_base_name(const std::string& base_name)
{
    return {application_config_path(base_name), user_config_path(base_name),
            default_user_config_path(base_name)};
}

ConfigPaths ConfigPaths::for_account(const std::string& game_folder, const std::string& product_folder,
                                     const std::string& base_name)
{
    // With game folder "/g", product "p", base "config" and account folder "/home/u/.config", the
    // files are "/g/config/config.cfg.xml", "/home/u/.config/p/config_user.cfg.xml" and
    // "/g/config/config_user.cfg.xml".
    const std::string account = platform::config_folder();
    const std::string user_name = base_name + "_user.cfg.xml";
    const std::string config = game_folder + "/config/";
    return {config + base_name + ".cfg.xml",
            account.empty() ? std::string() : account + "/" + product_folder + "/" + user_name, config + user_name};
}

bool load_configuration(const ConfigPaths& paths, std::string* user_save_failure)
{
    ConfigFile& app = application_config();
    const bool app_loaded = app.load(paths.application);
    if (!app_loaded)
        log_text(default_info_log, "Cannot load application configuration file") << '\n';
    // A snapshot taken before reload_all. If the text differs afterwards, some value added its
    // default or replaced an invalid text, and only then is the file written.
    const std::string app_read = app.text();
    app.reload_all();
    // The application file may sit in a folder this account cannot write (an installed
    // game): it is written only to add what it lacks.
    if (!app_loaded || app.text() != app_read) {
        create_directories_for(paths.application.c_str());
        app.save(paths.application);
    }

    ConfigFile& user = user_config();
    // The user path is tried first. When it is empty or does not load, the default user file is
    // read instead; if that fails too, the file is left empty and reload_all fills it with
    // defaults.
    if (!(!paths.user.empty() && user.load(paths.user)) && !user.load(paths.default_user))
        log_text(default_info_log, "Cannot load user configuration file") << '\n';
    user.reload_all();
    // Always saved, so defaults added above, and settings read from the default path, reach the
    // user path.
    return save_user_configuration(paths, user_save_failure);
}

bool load_configuration(const std::string& base_name)
{
    return load_configuration(ConfigPaths::for_base_name(base_name));
}

bool save_user_configuration(const ConfigPaths& paths, std::string* reason)
{
    std::string why;
    // Three failures give a reason: no user path, folders that cannot be made (the system's
    // error), or a save that fails (the reason save fills in).
    if (paths.user.empty())
        why = no_settings_folder_reason;
    else if (!create_directories_for(paths.user.c_str()))
        why = failure_reason();
    else if (user_config().save(paths.user, &why))
        return true;
    log_text(default_warning_log, "Saving the user configuration file ")
        << paths.user << " failed; the old file stays: " << why << '\n';
    if (reason)
        *reason = why;
    return false;
}

bool save_user_configuration(const std::string& base_name)
{
    // The failure reason is not asked for here, so only the log records it.
    return save_user_configuration(ConfigPaths::for_base_name(base_name));
}

} // namespace quarn::tinbox
