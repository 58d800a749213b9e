/*
 * Reads an XML document into property groups and writes them back. load walks each top-level
 * element with bind_node, which names a group by its slash-joined element path. Elements ending in
 * "." are numbered with counters that live for the whole load. save renders the groups with
 * write_property_xml, keeps a backup and replaces the file atomically.
 */
#include "tinbox/TinboxPropertyManager.h"

#include "core/File.h"
#include "core/Log.h"
#include "platform/system/files.h"
#include "tinbox/PropertyFileWriter.h"
#include "tinbox/TextFileWriter.h"
#include "tinbox/XmlDocument.h"

#include <fstream>
#include <iterator>
#include <map>
#include <memory>

namespace quarn::tinbox {

namespace {

using Counters = std::map<std::string, int>;

void bind_node(properties::PropertyManager& manager, const xml::Node& top, const std::string& top_parent,
               Counters& counters)
{
    // Depth first in document order, without recursion.
    std::vector<std::pair<const xml::Node*, std::string>> pending{{&top, top_parent}};
    while (!pending.empty()) {
        auto [node, parent] = pending.back();
        pending.pop_back();
        std::string path = parent.empty() ? node->name : parent + "/" + node->name;
        // Counters are keyed by the full path and shared by all top-level elements of one load.
        // Two "cell." under "ui" give "ui/cell.1" and "ui/cell.2", while one under "menu" gives
        // "menu/cell.1".
        if (!path.empty() && path.back() == '.')
            path += std::to_string(++counters[path]);
        // An element without attributes makes no group but still lends its name to the paths below
        // it.
        if (!node->attributes.empty()) {
            auto group = std::make_shared<properties::Properties>(path);
            // A path seen again replaces the earlier group.
            manager.groups()[path] = group;
            for (const xml::Attribute& attribute : node->attributes)
                group->add_property(std::make_shared<properties::Property>(attribute.name, attribute.value));
        }
        // Children are pushed in reverse, so the first child is popped first; this keeps document
        // order and with it the numbering.
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            if (*it)
                pending.emplace_back(it->get(), path);
    }
}

} // namespace

TinboxPropertyManager::~TinboxPropertyManager()
{
    save_if_changed();
}

bool TinboxPropertyManager::load(const char* path)
{
    xml::Document document;
    if (!path || !document.load(path))
        return false;
    // Fresh counters for each load, so a second file numbers from 1 again.
    Counters counters;
    for (const xml::NodePtr& node : document.nodes())
        if (node)
            bind_node(*this, *node, std::string(), counters);
    return true;
}

std::string TinboxPropertyManager::to_xml() const
{
    return write_property_xml(*this);
}

void TinboxPropertyManager::save(const char* path)
{
    if (!path || !*path)
        return;
    try {
        const std::string text = to_xml();
        const std::string target = platform::native_path(path);
        // A read-only target is made writable first, so that the replace can succeed.
        if (platform::is_read_only(target))
            platform::set_read_only(target, false);
        create_directories_for(target.c_str());
        // One previous copy is kept beside the file.
        const std::string backup = target + ".bak";
        if (platform::is_file(target)) {
            std::ifstream in(target, std::ios::binary);
            const std::string previous((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // A failed backup is only logged; the new file is still written.
            if (in.bad() || !write_file_atomically(backup, previous))
                log_text(default_warning_log, "Cannot keep a copy of the property file as ") << backup << '\n';
        }
        if (!write_file_atomically(target, text))
            log_text(default_error_log, "Cannot write the property file ") << target << '\n';
    } catch (const std::exception& e) {
        log_text(default_error_log, "Cannot write the property file: ") << e.what() << '\n';
    }
}

} // namespace quarn::tinbox
