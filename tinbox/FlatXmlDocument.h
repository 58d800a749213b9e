#pragma once
#include <map>
#include <string>

namespace quarn::tinbox {

// An XML file read into a map from "element path below the root/@attribute" to the
// attribute's text; the root element's own attributes keep its name ("root/@version").
// Element texts are not kept.
class FlatXmlDocument {
public:
    using Map = std::map<std::string, std::string>;

    FlatXmlDocument() = default;

    // Clears and reads the file; false when it cannot be opened. A file that breaks off
    // keeps what was read before the fault, which is logged.
    bool load(const char* file_name);

    bool has_key(const char* key) const;
    bool has_key(const std::string& key) const;
    bool has(const char* key) const { return has_key(key); }
    bool has(const std::string& key) const { return has_key(key); }

    std::string get(const char* key, const std::string& default_value) const;
    std::string get(const char* key) const;
    std::string get_string(const std::string& key) const;
    // The same lookups into an out text, as the game's data readers use them.
    void get(std::string& out, const std::string& key) const;
    void get(std::string& out, const std::string& key, const std::string& default_value) const;
    // The default when absent; a text that is not a number throws std::domain_error
    // ("Cannot convert value to Int" / "Cannot convert value to float").
    int get_int(const char* key, int default_value) const;
    float get_float(const char* key, float default_value) const;

    // The attributes of the element at exactly that path, by name.
    void element_attributes(const std::string& element_path, Map& out) const;

    const Map& values() const { return values_; }

private:
    Map values_;
};

} // namespace quarn::tinbox
