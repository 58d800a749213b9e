/*
 * Reads an XML file through the engine's XML parser into one sorted map from attribute key to
 * attribute text, and answers every lookup from that map alone. load fills the map. Each getter
 * only reads it, falling back to a default or an empty text for a missing key, and for a null key
 * in the const char* overloads.
 */
#include "tinbox/FlatXmlDocument.h"

#include "engine/resources/XMLParser.h"
#include "tinbox/ConfigAttribute.h"
#include "tinbox/XmlDocument.h"

namespace quarn::tinbox {

bool FlatXmlDocument::load(const char* file_name)
{
    // Cleared before the file is opened, so a failed load leaves the document empty.
    values_.clear();
    Zesty::XMLParser reader;
    if (!file_name || !reader.OpenFile(file_name))
        return false;
    Zesty::XMLElement element;
    while (reader.NextElement(&element)) {
        if (element.Type != Zesty::XMLElement::TYPE_START)
            continue;
        for (const auto& [name, value] : element.Attributes) {
            std::string key = element.Section + "/" + element.Value + "/@" + name;
            // Drops everything up to and including the first '/'. When Section is empty the key
            // starts with '/', so only that slash goes and the element's own name stays.
            key.erase(0, key.find('/') + 1);
            // A repeated key keeps the text of its last occurrence.
            values_[key] = value;
        }
    }
    // A parse error does not change the result: load still returns true.
    if (reader.HasFailed())
        xml::log_reader_error(reader);
    return true;
}

bool FlatXmlDocument::has_key(const char* key) const
{
    return key && values_.count(key) != 0;
}

bool FlatXmlDocument::has_key(const std::string& key) const
{
    return values_.count(key) != 0;
}

std::string FlatXmlDocument::get(const char* key, const std::string& default_value) const
{
    if (!key)
        return default_value;
    const auto it = values_.find(key);
    return it == values_.end() ? default_value : it->second;
}

std::string FlatXmlDocument::get(const char* key) const
{
    return get(key, std::string());
}

std::string FlatXmlDocument::get_string(const std::string& key) const
{
    const auto it = values_.find(key);
    return it == values_.end() ? std::string() : it->second;
}

void FlatXmlDocument::get(std::string& out, const std::string& key) const
{
    out = get_string(key);
}

void FlatXmlDocument::get(std::string& out, const std::string& key, const std::string& default_value) const
{
    const auto it = values_.find(key);
    out = it == values_.end() ? default_value : it->second;
}

int FlatXmlDocument::get_int(const char* key, int default_value) const
{
    if (!key)
        return default_value;
    const auto it = values_.find(key);
    // Only a found text is converted, so returning the default never throws.
    return it == values_.end() ? default_value : static_cast<int>(ConfigAttribute(it->second));
}

float FlatXmlDocument::get_float(const char* key, float default_value) const
{
    if (!key)
        return default_value;
    const auto it = values_.find(key);
    return it == values_.end() ? default_value : static_cast<float>(ConfigAttribute(it->second));
}

void FlatXmlDocument::element_attributes(const std::string& element_path, Map& out) const
{
    out.clear();
    const std::string prefix = element_path + "/@";
    // Keys sharing the prefix sort together from lower_bound on, so the loop stops at the first
    // key without it. For prefix 'a/@', 'a/@x' is taken but 'a/b/@x' is not, since '@' sorts
    // before 'b'.
    for (auto it = values_.lower_bound(prefix); it != values_.end(); ++it) {
        if (it->first.compare(0, prefix.size(), prefix) != 0)
            break;
        out[it->first.substr(prefix.size())] = it->second;
    }
}

} // namespace quarn::tinbox
