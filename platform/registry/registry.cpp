/*
 * Keeps each key's values in one file: key_file derives its path from the key path, load parses it
 * and save rewrites it whole. Every public call takes mutex_, loads the file fresh and overlays
 * the changes a live batch holds. A read then answers from these values, while a write or erase
 * goes through change, which saves at once or records the change in held_. When the outermost
 * batch ends, end_batch reloads each touched file, reapplies its changes and writes it once.
 * unreadable_ and warned_ remember, for the store's life, the files it could not read and the
 * damaged files already reported.
 */
#include "platform/registry/registry.h"

#include "platform/system/error.h"
#include "platform/system/files.h"
#include "platform/system/folders.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// File layout: a header line, then per value a line "<type> <name bytes> <data bytes>"
// followed by the name, the data and a line feed. Text stays readable; binary is safe.
const char header[] = "lexorb-registry 1\n";

char ascii_lower(char c)
{
    // Only ASCII letters are folded, whatever the locale, so every other byte compares exactly.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lower(const std::string& s)
{
    std::string r = s;
    std::transform(r.begin(), r.end(), r.begin(), ascii_lower);
    return r;
}

bool same_name(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && lower(a) == lower(b);
}

bool valid_name(const std::string& name)
{
    if (name.empty() || name.size() > RegistryStore::max_name_length)
        return false;
    return name.find('\0') == std::string::npos;
}

bool known_type(std::uint32_t t)
{
    return t == static_cast<std::uint32_t>(RegistryType::String) || t == static_cast<std::uint32_t>(RegistryType::Binary)
        || t == static_cast<std::uint32_t>(RegistryType::Dword);
}

// Reads an unsigned decimal number ending at a given separator; false on anything else.
bool parse_number(const std::string& s, std::size_t& pos, char end, std::uint64_t limit, std::uint64_t& out)
{
    std::uint64_t v = 0;
    const std::size_t start = pos;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
        // limit is at most 0xFFFFFFFF in every call, so v * 10 + 9 fits in 64 bits, and the check
        // after each digit stops any overflow.
        v = v * 10 + static_cast<std::uint64_t>(s[pos] - '0');
        if (v > limit)
            return false;
        ++pos;
    }
    // At least one digit and at most 10 are needed, with the separator right after them, and the
    // separator is consumed too. Example: with pos on "4 5 3\n", the type call reads 4 and leaves
    // pos on the 5.
    if (pos == start || pos - start > 10 || pos >= s.size() || s[pos] != end)
        return false;
    ++pos;
    out = v;
    return true;
}

} // namespace

RegistryStore::RegistryStore(std::string root)
    : root_(std::move(root))
{
    while (root_.size() > 1 && root_.back() == '/')
        root_.pop_back();
}

RegistryStore& RegistryStore::user()
{
    // Without a home there is no store: every operation then answers false.
    static const std::string base = config_folder();
    static RegistryStore store(base.empty() ? std::string() : base + "/Quarnworks/Lexorb/registry");
    return store;
}

bool RegistryStore::key_file(const std::string& key_path, std::string& file) const
{
    if (root_.empty())
        return false;
    std::vector<std::string> parts;
    std::string part;
    // The added separator flushes the last component. Empty components from leading, trailing or
    // doubled separators are skipped. Example: "SOFTWARE\A//B" gives root + "/software/a/b.key".
    for (const char c : key_path + "\\") {
        if (c == '\\' || c == '/') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (parts.empty())
        return false;
    file = root_;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& p = parts[i];
        // A component must stay one folder level below the root.
        if (p == "." || p == ".." || p.size() > 255 || p.find('\0') != std::string::npos)
            return false;
        file += '/';
        // Components are lowercased, so key paths that differ only in ASCII case share one file.
        file += lower(p);
    }
    file += ".key";
    return true;
}

RegistryStore::KeyFile RegistryStore::load(const std::string& file, std::vector<Entry>& entries)
{
    entries.clear();
    const FileBytes read = read_regular_file(file, max_file_size);
    const std::string& bytes = read.bytes;
    switch (read.state) {
    case FileReadState::missing:
        return KeyFile::missing;
    case FileReadState::unreadable:
        // It may still hold every value: it stays as it is.
        if (unreadable_.insert(file).second)
            std::fprintf(stderr,
                         "warning: the settings file \"%s\" cannot be read (%s); it is left as it is and not written "
                         "this run\n",
                         file.c_str(), read.reason.c_str());
        // The first failure puts the file in unreadable_, which also limits the warning to one per
        // file; load_for_change and erase consult that set to refuse changes.
        return KeyFile::unreadable;
    case FileReadState::read:
        break;
    }

    const std::size_t header_len = sizeof header - 1;
    // A file over max_file_size or without the exact header is damaged, and an empty file fails
    // the header check too.
    bool ok = bytes.size() <= max_file_size && bytes.compare(0, header_len, header) == 0;
    std::size_t pos = header_len;
    while (ok && pos < bytes.size()) {
        std::uint64_t type = 0, name_len = 0, data_len = 0;
        // Each record must parse whole: a known type, a name of 1 to max_name_length bytes, data
        // of at most max_value_size bytes, and enough bytes left for name, data and the closing
        // line feed. The size test comes before the index, so the index stays in range.
        ok = entries.size() < max_values && parse_number(bytes, pos, ' ', 0xFFFFFFFFu, type) && known_type(static_cast<std::uint32_t>(type))
            && parse_number(bytes, pos, ' ', max_name_length, name_len) && parse_number(bytes, pos, '\n', max_value_size, data_len)
            && name_len > 0 && bytes.size() - pos >= name_len + data_len + 1 && bytes[pos + name_len + data_len] == '\n';
        if (!ok)
            break;
        Entry e;
        e.name = bytes.substr(pos, name_len);
        e.value.type = static_cast<RegistryType>(type);
        e.value.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos + name_len),
                            bytes.begin() + static_cast<std::ptrdiff_t>(pos + name_len + data_len));
        pos += name_len + data_len + 1;
        // A name holding a NUL fails here; the entry is pushed, but it is cleared with the rest
        // below.
        ok = valid_name(e.name);
        entries.push_back(std::move(e));
    }
    // Any failure discards every value, so a damaged key reads as wholly empty, never partly.
    // warned_ limits the warning to once per file until a save succeeds.
    if (!ok) {
        entries.clear();
        if (warned_.insert(file).second)
            std::fprintf(stderr, "warning: the settings file \"%s\" is damaged; its values are ignored\n", file.c_str());
        return KeyFile::damaged;
    }
    return KeyFile::good;
}

bool RegistryStore::load_for_change(const std::string& file, std::vector<Entry>& entries)
{
    // The values this store could not read may all still be there: whether or not the
    // file can be read by now, the store never wrote them back.
    if (unreadable_.count(file) != 0) {
        entries.clear();
        return false;
    }
    const KeyFile state = load(file, entries);
    // A good or missing file can be changed directly; an unreadable one cannot.
    if (state != KeyFile::damaged)
        return state == KeyFile::good || state == KeyFile::missing;
    // What the damaged file still holds stays beside it, never written over.
    for (int i = 0; i < 100; ++i) {
        // Tries ".bad", then ".bad.1" up to ".bad.99", skipping names already taken.
        std::string kept = file + ".bad";
        if (i > 0) {
            kept += '.';
            kept += std::to_string(i);
        }
        if (path_exists(kept))
            continue;
        // A failed move ends the search, and the change is refused below.
        if (!replace_file(file, kept))
            break;
        std::fprintf(stderr, "warning: the damaged settings file \"%s\" is kept as \"%s\"\n", file.c_str(),
                     kept.c_str());
        // load has already cleared entries, so the key starts over empty in the new file.
        return true;
    }
    std::fprintf(stderr, "warning: the damaged settings file \"%s\" cannot be set aside; it is not written over\n",
                 file.c_str());
    return false;
}

bool RegistryStore::save(const std::string& file, const std::vector<Entry>& entries)
{
    const std::size_t slash = file.rfind('/');
    // The key's parent folder is made first; a path without a slash is refused.
    if (slash == std::string::npos || !make_folders(file.substr(0, slash)))
        return false;
    std::string bytes = header;
    for (const Entry& e : entries) {
        char line[64];
        // The record line matches what load parses. Example: a Dword named "Size" writes "4 4
        // 4\n", then "Size", its 4 data bytes and a line feed.
        std::snprintf(line, sizeof line, "%u %zu %zu\n", static_cast<unsigned>(e.value.type), e.name.size(), e.value.data.size());
        bytes += line;
        bytes += e.name;
        bytes.append(e.value.data.begin(), e.value.data.end());
        bytes += '\n';
    }

    // As every file is replaced: a temporary file of this process's own, synced, renamed
    // into place, and the folder synced.
    if (!write_file_replacing(file, bytes, true, 0600))
        return false;
    // Once the file is written, a later damage to it is reported again.
    warned_.erase(file);
    return true;
}

bool RegistryStore::apply(std::vector<Entry>& entries, const std::vector<Change>& changes)
{
    // Changes apply in order, so a later change for the same name wins, and erasing an absent name
    // does nothing.
    for (const Change& change : changes) {
        const auto it =
            std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return same_name(e.name, change.name); });
        if (change.erase) {
            if (it != entries.end())
                entries.erase(it);
        } else if (it != entries.end()) {
            it->value = change.value;
        } else if (entries.size() >= max_values) {
            // Only adding a new name is limited. The earlier changes of the list stay applied to
            // entries.
            return false;
        } else {
            entries.push_back(Entry{change.name, change.value});
        }
    }
    return true;
}

void RegistryStore::apply_held(const std::string& file, std::vector<Entry>& entries) const
{
    const auto held = held_.find(file);
    if (held != held_.end())
        apply(entries, held->second);
}

bool RegistryStore::change(const std::string& file, std::vector<Entry>& entries, Change change)
{
    // Applying first makes a refused change fail at once, even inside a batch.
    if (!apply(entries, {change}))
        return false;
    if (batches_ == 0)
        return save(file, entries);
    std::vector<Change>& held = held_[file];
    const auto it =
        std::find_if(held.begin(), held.end(), [&](const Change& c) { return same_name(c.name, change.name); });
    // held_ keeps one change per name, with the latest replacing any earlier one: setting a value
    // and then erasing it leaves only the erase.
    if (it == held.end()) {
        held.push_back(std::move(change));
    } else {
        it->erase = change.erase;
        it->value = std::move(change.value);
    }
    return true;
}

void RegistryStore::begin_batch()
{
    std::lock_guard<std::mutex> guard(mutex_);
    ++batches_;
}

bool RegistryStore::end_batch()
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Only the outermost batch writes; an inner one just lowers the count.
    if (--batches_ > 0)
        return true;
    bool all = true;
    std::map<std::string, std::vector<Change>> held;
    // The swap empties held_ before any write, so nothing stays held, whatever fails below.
    held.swap(held_);
    for (const auto& [file, changes] : held) {
        // The file as it is now (another store may have written it meanwhile), with the
        // changes applied once more: refused as a single change would be.
        std::vector<Entry> entries;
        // A file that fails here loses its held changes; the result becomes false, but the other
        // files are still written.
        if (!load_for_change(file, entries) || !apply(entries, changes)) {
            all = false;
            continue;
        }
        if (!save(file, entries)) {
            // save leaves errno set when it fails, and that gives the reason text.
            const std::string reason = error_text(static_cast<std::uint32_t>(errno));
            std::fprintf(stderr, "warning: the settings file \"%s\" cannot be written (%s); it keeps its earlier values\n",
                         file.c_str(), reason.c_str());
            all = false;
        }
    }
    return all;
}

RegistryBatch::RegistryBatch(RegistryStore& store)
    : store_(&store)
{
    store.begin_batch();
}

RegistryBatch::~RegistryBatch() { commit(); }

bool RegistryBatch::commit()
{
    RegistryStore* store = store_;
    // Clearing store_ first makes the destructor's commit, and any later call, answer true without
    // ending the batch twice.
    store_ = nullptr;
    return store ? store->end_batch() : true;
}

bool RegistryStore::write(const std::string& key_path, const std::string& name, RegistryType type, const void* data,
                          std::size_t size)
{
    std::string file;
    // The checks that need no lock run first; a nonzero size needs data.
    if (!valid_name(name) || !key_file(key_path, file) || size > max_value_size || (size > 0 && !data))
        return false;
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<Entry> entries;
    // A damaged file is set aside and the key starts over empty.
    if (!load_for_change(file, entries))
        return false;
    // Held changes are overlaid, so the max_values check and any save both see the batch's values.
    apply_held(file, entries);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return change(file, entries, Change{name, false, RegistryValue{type, std::vector<std::uint8_t>(bytes, bytes + size)}});
}

bool RegistryStore::read(const std::string& key_path, const std::string& name, RegistryValue& out)
{
    std::string file;
    if (!valid_name(name) || !key_file(key_path, file))
        return false;
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<Entry> entries;
    // A missing or damaged file reads as empty, but held changes still apply, so a value set
    // inside a batch is found.
    if (load(file, entries) == KeyFile::unreadable)
        return false;
    apply_held(file, entries);
    for (Entry& e : entries) {
        if (same_name(e.name, name)) {
            out = std::move(e.value);
            return true;
        }
    }
    return false;
}

bool RegistryStore::erase(const std::string& key_path, const std::string& name)
{
    std::string file;
    if (!valid_name(name) || !key_file(key_path, file))
        return false;
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<Entry> entries;
    if (unreadable_.count(file) != 0)
        return false;
    const KeyFile state = load(file, entries);
    // Unlike write, erase does not set a damaged file aside; it only answers false.
    if (state == KeyFile::unreadable || state == KeyFile::damaged)
        return false;
    apply_held(file, entries);
    // The name is looked up after the held changes, so a value set only in the batch can be
    // erased, and a second erase answers false.
    if (std::none_of(entries.begin(), entries.end(), [&](const Entry& e) { return same_name(e.name, name); }))
        return false;
    return change(file, entries, Change{name, true, {}});
}

bool RegistryStore::write_dword(const std::string& key_path, const std::string& name, std::uint32_t value)
{
    // Little-endian: 0x12345678 becomes the bytes 78 56 34 12.
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    return write(key_path, name, RegistryType::Dword, bytes, 4);
}

bool RegistryStore::read_dword(const std::string& key_path, const std::string& name, std::uint32_t& value)
{
    RegistryValue v;
    if (!read(key_path, name, v) || v.type != RegistryType::Dword || v.data.size() != 4)
        return false;
    value = static_cast<std::uint32_t>(v.data[0]) | static_cast<std::uint32_t>(v.data[1]) << 8
        | static_cast<std::uint32_t>(v.data[2]) << 16 | static_cast<std::uint32_t>(v.data[3]) << 24;
    return true;
}

bool RegistryStore::write_string(const std::string& key_path, const std::string& name, const std::string& text)
{
    return write(key_path, name, RegistryType::String, text.data(), text.size());
}

bool RegistryStore::read_string(const std::string& key_path, const std::string& name, std::string& text)
{
    RegistryValue v;
    // Any length is accepted here, including zero bytes for an empty string.
    if (!read(key_path, name, v) || v.type != RegistryType::String)
        return false;
    text.assign(v.data.begin(), v.data.end());
    return true;
}

} // namespace platform
