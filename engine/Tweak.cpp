/*
 * Implements tweakable literals. On the first reparse it scans the program's writable load
 * segments for the marker each use site's block carries, and records each block by source path and
 * line. For every file with a hooked block it then rereads the source, skipping comments and
 * strings, and parses the literal after each M( or M1( to M9( on a recorded line into the block's
 * value. A use site's first read hooks its block, giving it a TweakValue owned by the shared state
 * and marking its file as used. Errors and the no-change warning appear as message boxes.
 */
#include "engine/Tweak.h"

#include <link.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/ZestyAppBase.h"
#include "engine/misc/PathUtils.h"
#include "engine/misc/StringUtils.h"
#include "platform/system/folders.h"
#include "platform/system/message_box.h"

namespace Zesty {

namespace {

// All tweak data lives in one function-local static, built on the first call of whichever lookup
// runs first.
struct TweakState {
    TweakTable mTable;
    // Names ParseTweakInt accepts in place of a number.
    std::map<std::string, std::int32_t> mConstantNames;
    // Owns every value handed to a hooked block; blocks keep raw pointers into it, so entries are
    // never removed.
    std::vector<std::unique_ptr<TweakValue>> mValues;
    // The newest write time seen, starting from the program file's, which a source must exceed to
    // count as changed.
    std::int32_t mNewestTime = 0;
    // Set on the first reparse so the image is scanned only once.
    bool mScanned = false;
};

TweakState& State()
{
    static TweakState state;
    return state;
}

void ShowTweakMessage(const std::string& text, const std::string& caption, int icon)
{
    // Uses the application's box when one exists; otherwise any icon other than error shows as a
    // warning.
    if (gZestyApp) {
        gZestyApp->ShowMessage(text, caption, icon);
        return;
    }
    platform::MessageBoxRequest request;
    request.text = text;
    request.caption = caption;
    request.icon = icon == ZestyAppBase::kBoxIconError ? platform::MessageIcon::Error : platform::MessageIcon::Warning;
    platform::show_message_box(request);
}

// The image's data holds whatever lies around the blocks, guard bytes of the address
// checker included: the scan reads raw bytes.
[[gnu::no_sanitize_address]] bool MarkerAt(const char* p)
{
    for (std::size_t i = 0; i < kTweakMarkerLength; ++i)
        if (p[i] != kTweakMarker[i])
            return false;
    return true;
}

[[gnu::no_sanitize_address]] bool CopyZeroTerminated(const char* p, const char* end, std::string& out)
{
    // Fails when no zero byte comes before end, so a marker near the end of the range yields
    // nothing.
    const char* q = p;
    while (q < end && *q != 0)
        ++q;
    if (q >= end)
        return false;
    out.assign(p, q);
    return true;
}

void ErrorBox(const char* format, const std::string& path, int line)
{
    ShowTweakMessage(FormatString(format, path.c_str(), line), "ZURAVA ERROR", ZestyAppBase::kBoxIconError);
}

bool IsLetter(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Stores the parse of one marked literal into its block.
bool StoreTweak(TweakLine& entry, const char* source)
{
    std::string text;
    std::int32_t intValue = 0;
    double doubleValue = 0.0;
    // Tries a string first, then an int, then a double. An int parse leaves doubleValue at 0,
    // which makes ReadTweak use the int for floating types; "1.5)" fails as an int at the dot and
    // parses as the double 1.5.
    bool parsed = ParseTweakText(text, source);
    if (!parsed) {
        text.clear();
        parsed = ParseTweakInt(intValue, source);
        if (!parsed)
            parsed = ParseTweakDouble(doubleValue, source);
    }
    if (!parsed)
        return false;
    TweakBlock* block = entry.mBlock;
    TweakValue* value = block->mValue;
    // A block its use site has not read yet is hooked here, so the stored value is in place for
    // that first read.
    if (block->mUnhooked)
        value = HookTweakBlock(block);
    value->mIntValue = intValue;
    value->mDoubleValue = doubleValue;
    value->mTextValue = text;
    value->mModified = true;
    return true;
}

// A source path as the compiler named it. The build names sources relative to the
// checkout, so a relative one is looked for under the checkout the program was built
// from, then from the working folder and the program's folder.
std::string SourcePath(const std::string& path)
{
    // Absolute and empty paths are used as given. When no candidate opens, the path comes back
    // unchanged and the later open reports the error.
    if (path.empty() || path[0] == '/')
        return path;
    std::vector<std::string> candidates;
#ifdef LEXORB_SOURCE_DIR
    candidates.push_back(std::string(LEXORB_SOURCE_DIR) + "/" + path);
#endif
    candidates.push_back(path);
    candidates.push_back(platform::program_folder() + "/" + path);
    for (const std::string& candidate : candidates) {
        if (std::FILE* file = std::fopen(candidate.c_str(), "rt")) {
            std::fclose(file);
            return candidate;
        }
    }
    return path;
}

// What an earlier line left open that the next line continues.
enum class Carry { None, BlockComment, LineComment, String };

// Reparses one file. False after an error, which has been shown.
bool ReparseFile(const std::string& path, TweakFile& file)
{
    std::FILE* in = std::fopen(SourcePath(path).c_str(), "rt");
    if (!in) {
        ShowTweakMessage("ERROR: Unable to open " + path + " for reparsing.", "ZURAVA ERROR!",
                         ZestyAppBase::kBoxIconError);
        return false;
    }
    // entry walks the file's recorded lines in ascending order alongside the lines read.
    auto entry = file.mLines.begin();
    Carry carry = Carry::None;
    int lineNumber = 0;
    // fgets reads at most 8192 characters per call, and each call counts as one line.
    std::vector<char> buffer(8193);
    auto fail = [&](const char* format) {
        ErrorBox(format, path, lineNumber);
        std::fclose(in);
        return false;
    };

    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), in)) {
        ++lineNumber;
        std::string line(buffer.data());
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        const std::size_t length = line.size();
        // A trailing backslash continues the line; only then may a // comment or a string carry
        // into the next line.
        const bool continues = length > 0 && line[length - 1] == '\\';
        std::size_t i = 0;

        // A string literal's rest from i: true when closed (i past the quote); false when
        // the line ended inside it.
        auto skipString = [&](std::size_t& j) {
            while (j < length) {
                if (line[j] == '\\') {
                    // A backslash skips the character after it, so an escaped quote does not close
                    // the string.
                    j += 2;
                    continue;
                }
                if (line[j] == '"') {
                    ++j;
                    return true;
                }
                ++j;
            }
            return false;
        };

        // A continued // comment swallows whole lines until one does not end in a backslash.
        if (carry == Carry::LineComment) {
            if (!continues)
                carry = Carry::None;
            continue;
        }
        if (carry == Carry::BlockComment) {
            const std::size_t end = line.find("*/");
            if (end == std::string::npos)
                continue;
            carry = Carry::None;
            i = end + 2;
        } else if (carry == Carry::String) {
            if (!skipString(i)) {
                if (continues)
                    continue;
                return fail("ERROR in %s on line %d: Error parsing quotes");
            }
            carry = Carry::None;
        }

        while (i < length) {
            const char c = line[i];
            if (c == '"') {
                ++i;
                if (!skipString(i)) {
                    if (!continues)
                        return fail("ERROR in %s on line %d: Error parsing quotes");
                    carry = Carry::String;
                    break;
                }
                continue;
            }
            if (c == '/' && i + 1 < length && line[i + 1] == '*') {
                const std::size_t end = line.find("*/", i + 2);
                if (end == std::string::npos) {
                    carry = Carry::BlockComment;
                    break;
                }
                i = end + 2;
                continue;
            }
            if (c == '/' && i + 1 < length && line[i + 1] == '/') {
                if (continues)
                    carry = Carry::LineComment;
                break;
            }
            // An M counts only after a character that is not a letter, so the M ending a name like
            // XM is skipped.
            if (c == 'M' && i >= 1 && !IsLetter(line[i - 1])) {
                std::size_t open = i + 1;
                if (open < length && line[open] >= '1' && line[open] <= '9')
                    ++open;
                // One digit from 1 to 9 may follow M. For "x = M2(5)", M is at 4, open becomes 6
                // and the literal is parsed from 7.
                if (open < length && line[open] == '(' && open >= (open == i + 1 ? 2u : 3u)) {
                    // Recorded lines below the current one are passed by. Only a literal on a
                    // recorded line is stored, and each recorded line takes only its first
                    // literal, since entry then moves on.
                    while (entry != file.mLines.end() && entry->first < lineNumber)
                        ++entry;
                    if (entry != file.mLines.end() && entry->first == lineNumber) {
                        if (!StoreTweak(entry->second, line.c_str() + open + 1))
                            return fail("ERROR in %s on line %d.  Parsing Error.");
                        ++entry;
                    }
                    // Scanning resumes just inside the parenthesis, so a string literal there is
                    // skipped as a string and a nested M is still seen.
                    i = open + 1;
                    continue;
                }
            }
            ++i;
        }
    }
    std::fclose(in);
    // A comment or string still open at the end of the file is an error.
    if (carry == Carry::BlockComment) {
        ErrorBox("ERROR in %s on line %d: Error parsing c comment", path, lineNumber);
        return false;
    }
    if (carry == Carry::LineComment) {
        ErrorBox("ERROR in %s on line %d: Error parsing c++ comment", path, lineNumber);
        return false;
    }
    if (carry == Carry::String) {
        ErrorBox("ERROR in %s on line %d: Error parsing quotes", path, lineNumber);
        return false;
    }
    return true;
}

} // namespace

TweakTable& GetTweakTable()
{
    return State().mTable;
}

std::map<std::string, std::int32_t>& TweakConstantNames()
{
    return State().mConstantNames;
}

TweakValue* HookTweakBlock(TweakBlock* block)
{
    // The block's text is path,line,counter; stripping the suffix gives the table key, and marking
    // that file used makes reparses read it.
    std::string path = block->Text();
    std::int32_t line = 0, counter = 0;
    SplitTweakSuffix(path, line, counter);
    GetTweakTable()[path].mUsed = true;
    auto value = std::make_unique<TweakValue>();
    TweakValue* result = value.get();
    State().mValues.push_back(std::move(value));
    // The block is writable static data: no page protection to change.
    block->mUnhooked = 0;
    // Later reads see mUnhooked clear and use this pointer directly.
    block->mValue = result;
    return result;
}

const char* FindTweakMarker(const void* start, std::size_t size, const void* from)
{
    const char* begin = static_cast<const char*>(start);
    const char* p = static_cast<const char*>(from);
    // Nothing is found when the range is shorter than the marker or from lies before its start;
    // last is the final position where a whole marker fits.
    if (size < kTweakMarkerLength || p < begin)
        return nullptr;
    const char* last = begin + (size - kTweakMarkerLength);
    for (; p <= last; ++p)
        if (MarkerAt(p))
            return p;
    return nullptr;
}

bool ScanTweakRange(const void* start, std::size_t size)
{
    const char* begin = static_cast<const char*>(start);
    const char* end = begin + size;
    bool any = false;
    const char* from = begin;
    while (const char* marker = FindTweakMarker(start, size, from)) {
        from = marker + 1;
        // A marker this close to the range start leaves no room for the flag and pointer before
        // it, so it is not a block.
        if (marker - begin < static_cast<std::ptrdiff_t>(kTweakMarkerOffset))
            continue;
        std::string text;
        // Markers without zero-terminated text ending in a line and counter are skipped.
        if (!CopyZeroTerminated(marker + kTweakMarkerLength, end, text))
            continue;
        std::int32_t line = 0, counter = 0;
        if (!SplitTweakSuffix(text, line, counter))
            continue;
        auto* block = reinterpret_cast<TweakBlock*>(const_cast<char*>(marker - kTweakMarkerOffset));
        // Each (path, line) keeps one block; a later block on the same line replaces the earlier
        // one.
        GetTweakTable()[text].mLines[line] = TweakLine{block, counter};
        any = true;
    }
    return any;
}

void ScanImageForTweaks()
{
    // Only the program's own image: its writable load segments, adjacent ones joined.
    struct Range {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
    };
    std::vector<Range> ranges;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) -> int {
            auto& out = *static_cast<std::vector<Range>*>(data);
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& header = info->dlpi_phdr[i];
                if (header.p_type != PT_LOAD || (header.p_flags & PF_W) == 0 || header.p_memsz == 0)
                    continue;
                const std::uintptr_t start = info->dlpi_addr + header.p_vaddr;
                const std::uintptr_t end = start + header.p_memsz;
                // A segment joins the previous range when it starts at or after that range's end
                // and its start, rounded down to 4096, is not past the previous end rounded up to
                // 4096. For an end of 0x1f80, which rounds up to 0x2000, a segment at 0x2010
                // rounds down to 0x2000 and is joined.
                if (!out.empty() && start >= out.back().end &&
                    (start & ~std::uintptr_t{4095}) <= ((out.back().end + 4095) & ~std::uintptr_t{4095}))
                    out.back().end = end;
                else
                    out.push_back(Range{start, end});
            }
            return 1; // the first object is the program itself
        },
        &ranges);
    // Ranges are scanned in order, and scanning stops after the first range that holds any block.
    for (const Range& range : ranges)
        if (ScanTweakRange(reinterpret_cast<const void*>(range.start), range.end - range.start))
            return;
}

// Reads digits and at most one comma backwards from the end. For "a/b.cpp,12,3", pos stops at 8,
// sscanf reads 12 and 3, and the text is cut to "a/b.cpp". It fails with no trailing digits, when
// the whole text is digits and commas, or when sscanf does not find two numbers.
bool SplitTweakSuffix(std::string& text, std::int32_t& line, std::int32_t& counter)
{
    if (text.empty())
        return false;
    std::size_t pos = text.size();
    bool comma = false;
    while (pos > 0) {
        const char c = text[pos - 1];
        if (IsDigit(c)) {
            --pos;
        } else if (c == ',' && !comma) {
            comma = true;
            --pos;
        } else {
            break;
        }
    }
    // pos - 1 is the stopping character.
    if (pos == text.size() || pos == 0)
        return false;
    int readLine = 0, readCounter = 0;
    if (std::sscanf(text.c_str() + pos, "%d,%d", &readLine, &readCounter) != 2)
        return false;
    line = readLine;
    counter = readCounter;
    text.erase(pos - 1);
    return true;
}

bool ParseTweakText(std::string& out, const char* source)
{
    out.clear();
    // Only a literal starting with a quote is a string. It accepts the escapes for quote,
    // backslash, n and t; any other escape fails, as does a missing closing quote.
    if (!source || *source != '"')
        return false;
    const char* p = source + 1;
    std::string text;
    for (;;) {
        const char c = *p;
        if (c == 0)
            return false;
        if (c == '"')
            break;
        if (c == '\\') {
            switch (p[1]) {
            case '"': text += '"'; break;
            case '\\': text += '\\'; break;
            case 'n': text += '\n'; break;
            case 't': text += '\t'; break;
            default: return false;
            }
            p += 2;
            continue;
        }
        text += c;
        ++p;
    }
    ++p;
    while (*p == ' ' || *p == '\t')
        ++p;
    out = text;
    return true;
}

bool ParseTweakInt(std::int32_t& out, const char* source)
{
    out = 0;
    if (!source)
        return false;
    // A name is looked up in TweakConstantNames first; an unknown name falls through to the number
    // parse, which then fails on it.
    if (IsLetter(*source) || *source == '_') {
        const char* end = source;
        while (IsLetter(*end) || IsDigit(*end) || *end == '_')
            ++end;
        const auto& names = TweakConstantNames();
        const auto it = names.find(std::string(source, end));
        if (it != names.end()) {
            out = it->second;
            return true;
        }
    }
    const char* p = source;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    bool hex = false;
    std::uint32_t value = 0;
    // x is accepted only right after a single leading 0, and hex letters count only after it:
    // "0x1F)" gives 1 * 16 + 15 = 31. The number must end at ')'.
    for (;; ++p) {
        const char c = *p;
        if (IsDigit(c)) {
            value = value * (hex ? 16u : 10u) + static_cast<std::uint32_t>(c - '0');
        } else if (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            value = value * 16u + static_cast<std::uint32_t>((c | 0x20) - 'a' + 10);
        } else if ((c == 'x' || c == 'X') && p - source == 1 && value == 0 && !hex) {
            hex = true;
        } else {
            break;
        }
    }
    if (*p != ')') {
        out = 0;
        return false;
    }
    // Negation is done unsigned, so digits beyond 32 bits wrap modulo 2^32 and -2147483648 gives
    // the int minimum.
    out = static_cast<std::int32_t>(negative ? 0u - value : value);
    return true;
}

bool ParseTweakDouble(double& out, const char* source)
{
    out = 0.0;
    if (!source)
        return false;
    const char* p = source;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    double value = 0.0;
    while (IsDigit(*p))
        value = value * 10.0 + (*p++ - '0');
    if (*p == '.') {
        ++p;
        double f = 0.1;
        while (IsDigit(*p)) {
            value += (*p++ - '0') * f;
            f *= 0.1;
        }
    }
    // Accepts digits with an optional fraction and an optional f before ')', as in "-1.25f)"; an
    // exponent or a leading plus fails.
    if (*p == ')' || (p[0] == 'f' && p[1] == ')')) {
        out = negative ? -value : value;
        return true;
    }
    return false;
}

bool ReparseTweakables()
{
    TweakState& state = State();
    // The image scan and the baseline time happen only on the first reparse.
    if (!state.mScanned) {
        state.mScanned = true;
        state.mNewestTime = GetFileWriteTime(platform::program_path());
        ScanImageForTweaks();
    }
    bool changed = false;
    std::string parsedList;
    for (auto& [path, file] : state.mTable) {
        // Only files with a hooked block are reread.
        if (!file.mUsed)
            continue;
        const std::int32_t t = GetFileWriteTime(SourcePath(path));
        if (t > state.mNewestTime) {
            state.mNewestTime = t;
            changed = true;
        }
        if (!parsedList.empty())
            parsedList += "\r\n  ";
        parsedList += path;
        // The first file that fails to parse ends the reparse with false, after its error box has
        // been shown.
        if (!ReparseFile(path, file))
            return false;
    }
    // Values are stored even when no source is newer; then the warning lists the parsed files and
    // the result is false.
    if (changed)
        return true;
    ShowTweakMessage("WARNING: No file changes detected.  Files parsed: \r\n  " +
                         (parsedList.empty() ? std::string("none") : parsedList),
                     "ZURAVA WARNING!", ZestyAppBase::kBoxIconWarning);
    return false;
}

} // namespace Zesty
