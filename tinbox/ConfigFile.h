#pragma once
#include "tinbox/ConfigAttribute.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quarn::tinbox {

class BasicConfigValue;

// One configuration file: sections of named text values. A key is a section path, "/@"
// and an attribute name ("options/@music_volume").
class ConfigFile {
public:
    using Entry = std::pair<std::string, ConfigAttribute>;
    using Section = std::vector<Entry>;

    ConfigFile() = default;
    ConfigFile(const ConfigFile&) = delete;
    ConfigFile& operator=(const ConfigFile&) = delete;

    // Clears the sections and reads the file. False when it cannot be opened, or is not a
    // regular file (a pipe, say: logged, never waited on); a file that breaks off keeps
    // what was read before the fault, which is logged.
    bool load(const std::string& file_name);
    // Writes text() atomically; false when it fails, with the system's reason when asked.
    bool save(const std::string& file_name, std::string* reason = nullptr) const;
    // Every section (values escaped for XML), a section of several components as nested
    // elements, so that load reads it back.
    std::string text() const;
    // reload of every registered value, in registration order.
    void reload_all();

    void register_value(BasicConfigValue* value) { values_.push_back(value); }
    const std::vector<BasicConfigValue*>& registered_values() const { return values_; }

    // The first entry of the key's name in its section; null when absent.
    const ConfigAttribute* find(const std::string& key) const;
    ConfigAttribute* find(const std::string& key);
    bool has_key(const std::string& key) const { return find(key) != nullptr; }
    // Appends an entry without looking for an existing one.
    void add(const std::string& key, const std::string& text);

    // The converted text, or the default when the key is absent. A text that does not
    // convert throws std::domain_error.
    template <class T>
    T get(const std::string& key, T default_value) const
    {
        const ConfigAttribute* attribute = find(key);
        return attribute ? static_cast<T>(*attribute) : default_value;
    }

    // An existing key is rewritten (a bool as "1" or "0"); a missing one is added (a bool
    // as "true" or "false").
    template <class T>
    void set(const std::string& key, T value)
    {
        if (ConfigAttribute* attribute = find(key)) {
            attribute->set_text(existing_text(value));
        } else {
            ConfigAttribute text;
            text = value;
            add(key, text.text());
        }
    }

    const std::map<std::string, Section>& sections() const { return sections_; }

    // Splits "a/b/@name" into "a/b" and "name"; a key without '@' is both.
    static void split_key(const std::string& key, std::string& section, std::string& name);

private:
    static std::string existing_text(bool value) { return value ? "1" : "0"; }
    static std::string existing_text(int value) { return ConfigAttribute::to_text(value); }
    static std::string existing_text(float value) { return ConfigAttribute::to_text(value); }

    std::vector<BasicConfigValue*> values_;
    std::map<std::string, Section> sections_;
};

// The two process-wide files, created on first use.
ConfigFile& application_config();
ConfigFile& user_config();

// Where the files live, for a configuration base name ("config"): the application file
// <program folder>/config/<base>.cfg.xml; the user file through the path manager as
// "config/<base>_user.cfg.xml" (an empty base takes the program's name, then "config");
// the default user file is the same file beside the program. Without a program path
// both the application and the default user file are "_quarn.cfg.xml" in the working
// folder.
std::string application_config_path(const std::string& base_name);
std::string user_config_path(const std::string& base_name);
std::string default_user_config_path(const std::string& base_name);

// Start-up of both files: load (logging "Cannot load application configuration file"
// or "Cannot load user configuration file" when it fails) and let every registered value
// write its missing default. The application file is written back only when that changed
// it. The user file falls back to the default user path when the user path cannot be
// read, and is saved to the user path (its folders made); false, with the reason, when
// that save fails. The default user file is only read.
struct ConfigPaths {
    std::string application;
    // Empty where there is no place for it: the default is read and nothing written.
    std::string user;
    std::string default_user;

    static ConfigPaths for_base_name(const std::string& base_name);
    // A game folder whose options belong to the account that runs it: the application
    // and the default user file in <game folder>/config/, the user file
    // <account's configuration folder>/<product folder>/<base>_user.cfg.xml (empty when
    // the system names no configuration folder).
    static ConfigPaths for_account(const std::string& game_folder, const std::string& product_folder,
                                   const std::string& base_name = "config");
};
bool load_configuration(const ConfigPaths& paths, std::string* user_save_failure = nullptr);
bool load_configuration(const std::string& base_name);
// The reason a save gives where there is no user path.
inline constexpr const char* no_settings_folder_reason =
    "there is no folder for your settings (neither XDG_CONFIG_HOME nor HOME is set, and the system names no home "
    "folder for this account)";
// Writes the user file to the user path, making its folders. A failure is logged, the old
// file stays, and the system's reason is given back.
bool save_user_configuration(const ConfigPaths& paths, std::string* reason = nullptr);
bool save_user_configuration(const std::string& base_name);

// A typed value bound to a key of one of the two files; registers itself on
// construction (static initialisation) and never unregisters.
class BasicConfigValue {
public:
    BasicConfigValue(const BasicConfigValue&) = delete;
    BasicConfigValue& operator=(const BasicConfigValue&) = delete;
    virtual ~BasicConfigValue() = default;
    // Writes the default into the file when the key is missing. A present text that does
    // not convert is logged and replaced by the default, so start-up goes on.
    virtual void reload() = 0;

    const std::string& key() const { return key_; }

protected:
    BasicConfigValue(ConfigFile& file, const char* key) : key_(key) { file.register_value(this); }

    // Puts the default in place of a missing or unconvertible text of the key.
    template <class T>
    void ensure_valid(ConfigFile& file, T default_value)
    {
        const ConfigAttribute* attribute = file.find(key_);
        if (!attribute) {
            file.set<T>(key_, default_value);
            return;
        }
        T parsed{};
        if (!ConfigAttribute::try_parse(attribute->text(), parsed)) {
            report_unconvertible(attribute->text());
            file.find(key_)->set_text(ConfigAttribute::to_text(default_value));
        }
    }

private:
    void report_unconvertible(const std::string& text) const;

    std::string key_;
};

// A value of the application file, read at start-up and cached.
template <class T>
class ConfigValueReadOnly : public BasicConfigValue {
public:
    ConfigValueReadOnly(const char* key, T default_value)
        : BasicConfigValue(application_config(), key), default_(default_value), value_(default_value)
    {
    }

    void reload() override
    {
        ConfigFile& file = application_config();
        ensure_valid<T>(file, default_);
        value_ = file.get<T>(key(), T{});
    }

    T value() const { return value_; }
    operator T() const { return value_; }
    T default_value() const { return default_; }

private:
    T default_;
    T value_;
};

// A value of the user file; every read and write goes to the file.
template <class T>
class UserConfigValue : public BasicConfigValue {
public:
    UserConfigValue(const char* key, T default_value)
        : BasicConfigValue(user_config(), key), default_(default_value)
    {
    }

    void reload() override { ensure_valid<T>(user_config(), default_); }

    T get() const { return user_config().get<T>(key(), default_); }
    void set(T value) { user_config().set<T>(key(), value); }
    T default_value() const { return default_; }

private:
    T default_;
};

} // namespace quarn::tinbox
