/*
 * Reads an XML-like file through the pak file functions and yields it one element per call.
 * OpenFile picks a reader from the byte-order mark: UTF-8, UTF-16 with either byte order, or plain
 * bytes. Every reader delivers 16-bit characters, and these are narrowed to 8-bit strings for
 * names, text and attributes. NextElement is a hand-written state machine that returns start tags,
 * end tags, text runs and processing instructions, and it skips comments. It keeps the
 * slash-joined path of open tags in mSection to check end tags. A self-closing tag pushes a
 * synthetic end tag onto mBufferedText, and GetChar drains that buffer before reading the file.
 * OpenFile must come first, and once an error is recorded NextElement returns false.
 */
#include "engine/resources/XMLParser.h"

#include "engine/resources/FuzzInputFile.h"
#include "platform/system/codepage.h"

#include <cstdio>

namespace Zesty {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsSpace(char16_t c)
{
    // Space plus the control codes 9 to 13, which are tab, line feed, vertical tab, form feed and
    // carriage return.
    return c == ' ' || (c >= 9 && c <= 13);
}

// The entity table, applied once, left to right.
template <typename Str>
Str DecodeEntities(const Str& in)
{
    using Ch = typename Str::value_type;
    Str out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        if (in[i] != Ch('&')) {
            out += in[i++];
            continue;
        }
        // The name runs to the next ';' anywhere later on. For "a & b; c" the name is " b", which
        // matches nothing, so the output is "a & c".
        const std::size_t semi = in.find(Ch(';'), i + 1);
        if (semi == Str::npos) {
            out += in[i++];
            continue;
        }
        const Str name = in.substr(i + 1, semi - i - 1);
        // The match must be exact over the whole name: "l" and "ltx" both fail against "lt".
        auto is = [&name](const char* s) {
            std::size_t k = 0;
            for (; s[k]; ++k)
                if (k >= name.size() || name[k] != Ch(s[k]))
                    return false;
            return k == name.size();
        };
        // An unrecognised name collapses to a single '&' and the name is dropped. Decoding is not
        // repeated, so "&amp;lt;" gives "&lt;", not "<".
        Ch c = Ch('&');
        if (is("lt"))
            c = Ch('<');
        else if (is("amp"))
            c = Ch('&');
        else if (is("gt"))
            c = Ch('>');
        else if (is("quot"))
            c = Ch('"');
        else if (is("apos"))
            c = Ch('\'');
        else if (is("nbsp"))
            c = Ch(' ');
        else if (is("cr"))
            c = Ch('\n');
        out += c;
        i = semi + 1;
    }
    return out;
}

} // namespace

XMLParser::XMLParser() = default;

XMLParser::~XMLParser()
{
    if (mFile)
        PakFClose(mFile);
}

bool XMLParser::OpenFile(const std::string& name)
{
    // Reopening closes any earlier file first, so one parser can read several files in turn.
    if (mFile) {
        PakFClose(mFile);
        mFile = nullptr;
    }
    // Pushed-back text and the illegal-sequence flag belong to the previous file and must not leak
    // into this one.
    mBufferedText.clear();
    mIllegalSequence = false;
    mFile = PakFOpen(name, "r");
    if (!mFile) {
        mLineNum = 0;
        mHasFailed = true;
        mErrorText = "Unable to open file " + name;
        return false;
    }

    // The size is measured so that the mark probes never read past a file shorter than the mark.
    PakFSeek(mFile, 0, SEEK_END);
    const long size = PakFTell(mFile);
    PakFSeek(mFile, 0, SEEK_SET);

    mReader = Reader::Byte;
    std::uint8_t bom[3] = {};
    // Either two-byte mark selects UTF-16. The byte order is settled later by ReadUtf16 from the
    // mark itself.
    if (size >= 2 && PakFRead(bom, 1, 2, mFile) == 2) {
        if ((bom[0] == 0xFF && bom[1] == 0xFE) || (bom[0] == 0xFE && bom[1] == 0xFF))
            mReader = Reader::Utf16;
    }
    if (mReader == Reader::Byte && size >= 3) {
        PakFSeek(mFile, 0, SEEK_SET);
        if (PakFRead(bom, 1, 3, mFile) == 3 && bom[0] == 0xEF && bom[1] == 0xBB && bom[2] == 0xBF)
            mReader = Reader::Utf8;
    }
    // Start again at the first byte; the chosen reader consumes the byte-order mark.
    PakFSeek(mFile, 0, SEEK_SET);

    // mFirstChar lets the chosen reader drop a leading mark. mByteSwap starts false, which means
    // little-endian.
    mFileName = name;
    mSection.clear();
    mLineNum = 1;
    mHasFailed = false;
    mErrorText.clear();
    mFirstChar = true;
    mByteSwap = false;
    return true;
}

bool XMLParser::ReadByte(std::uint8_t& b)
{
    return mFile && PakFRead(&b, 1, 1, mFile) == 1;
}

bool XMLParser::ReadUtf8(char16_t& c)
{
    for (;;) {
        std::uint8_t lead;
        if (!ReadByte(lead))
            return false;
        std::uint32_t value;
        int more;
        // Lead bytes 0x80 to 0xBF are stray continuations and 0xFC upward has no form here; both
        // mark the input illegal, which NextElement reports as "Illegal Character".
        if (lead < 0x80) {
            value = lead;
            more = 0;
        } else if (lead < 0xC0 || lead >= 0xFC) {
            mIllegalSequence = true;
            return false;
        } else if (lead < 0xE0) {
            value = lead & 0x1F;
            more = 1;
        } else if (lead < 0xF0) {
            value = lead & 0x0F;
            more = 2;
        } else if (lead < 0xF8) {
            value = lead & 0x07;
            more = 3;
        } else {
            value = lead & 0x03;
            more = 4;
        }
        // Each continuation byte adds six bits. For E2 82 AC: 0x02, then 0x82, then (0x82<<6)|0x2C
        // = 0x20AC. An end of file inside a sequence is also treated as illegal.
        for (int i = 0; i < more; ++i) {
            std::uint8_t next;
            if (!ReadByte(next) || next < 0x80 || next > 0xBF) {
                mIllegalSequence = true;
                return false;
            }
            if (i == 0) {
                // Rejects encodings that use more bytes than needed, judged by the lead byte
                // together with the first continuation byte, such as C0 or C1 leads, or E0
                // followed by less than A0.
                const bool overlong = (more == 1 && lead < 0xC2) || (lead == 0xE0 && next < 0xA0)
                    || (lead == 0xF0 && next < 0x90) || (lead == 0xF8 && next < 0x88);
                if (overlong) {
                    mIllegalSequence = true;
                    return false;
                }
            }
            value = (value << 6) | (next & 0x3F);
        }
        // Surrogate code points and the two non-characters FFFE and FFFF are refused even when
        // well formed.
        if ((value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE || value == 0xFFFF) {
            mIllegalSequence = true;
            return false;
        }
        // A mark at the very first character is skipped by looping. Any later FEFF is returned as
        // an ordinary character.
        if (value == 0xFEFF && mFirstChar) {
            mFirstChar = false;
            continue;
        }
        mFirstChar = false;
        // Characters are 16 bits wide; anything beyond stands as the replacement character.
        c = value > 0xFFFF ? kReplacement : static_cast<char16_t>(value);
        return true;
    }
}

bool XMLParser::ReadUtf16(char16_t& c)
{
    auto unit = [this](char16_t& u) {
        std::uint8_t b[2];
        if (!mFile || PakFRead(b, 1, 2, mFile) != 2)
            return false;
        // Without swapping, the bytes 3C 00 read as 0x003C.
        u = mByteSwap ? static_cast<char16_t>(b[0] << 8 | b[1]) : static_cast<char16_t>(b[1] << 8 | b[0]);
        return true;
    };
    char16_t u;
    if (!unit(u))
        return false;
    // A first unit of FEFF is a mark in the expected order and is dropped. FFFE means the file is
    // big-endian, so swapping is turned on before the mark is dropped.
    if (mFirstChar) {
        mFirstChar = false;
        if (u == 0xFEFF) {
            if (!unit(u))
                return false;
        } else if (u == 0xFFFE) {
            mByteSwap = true;
            if (!unit(u))
                return false;
        }
    }
    // A valid surrogate pair collapses into the single replacement character. A broken pair ends
    // the input without setting the illegal flag.
    if (u >= 0xD800 && u <= 0xDBFF) {
        char16_t low;
        if (!unit(low) || low < 0xDC00 || low > 0xDFFF)
            return false; // taken as the end of the input
        u = kReplacement;
    }
    c = u;
    return true;
}

bool XMLParser::ReadChar(char16_t& c)
{
    switch (mReader) {
    case Reader::Utf8:
        return ReadUtf8(c);
    case Reader::Utf16:
        return ReadUtf16(c);
    case Reader::Byte:
        break;
    }
    // The byte reader maps each byte 0 to 255 straight onto the same 16-bit value.
    std::uint8_t b;
    if (!ReadByte(b))
        return false;
    c = b;
    return true;
}

// The buffer is a stack that pops from the back, which is why PushBack stores characters in
// reverse.
bool XMLParser::GetChar(char16_t& c)
{
    if (!mBufferedText.empty()) {
        c = mBufferedText.back();
        mBufferedText.pop_back();
        return true;
    }
    return ReadChar(c);
}

// In byte mode only the low byte is kept, so text round-trips exactly. Otherwise the platform
// conversion writes into a char that starts as '?'.
char XMLParser::Narrow(char16_t c) const
{
    if (mReader == Reader::Byte)
        return static_cast<char>(c & 0xFF);
    char out = '?';
    platform::from_unicode(c, out);
    return out;
}

std::string XMLParser::NarrowString(const std::u16string& s) const
{
    std::string out;
    out.reserve(s.size());
    for (char16_t c : s)
        out += Narrow(c);
    return out;
}

// Pushed in reverse with the inverse of Narrow, so "</a>" is stored as '>','a','/','<' and popped
// back starting with '<'.
void XMLParser::PushBack(const std::string& narrow)
{
    for (auto it = narrow.rbegin(); it != narrow.rend(); ++it) {
        const char16_t c = mReader == Reader::Byte ? static_cast<char16_t>(static_cast<std::uint8_t>(*it))
                                                   : static_cast<char16_t>(platform::to_unicode(*it));
        mBufferedText.push_back(c);
    }
}

bool XMLParser::Fail(const std::string& text)
{
    mHasFailed = true;
    mErrorText = text;
    return false;
}

// Entities are decoded while the text is still 16-bit, and only then are the name and value
// narrowed and assigned by name.
void XMLParser::AddAttribute(XMLElement* element, const std::u16string& name, const std::u16string& value)
{
    element->Attributes[NarrowString(DecodeEntities(name))] = NarrowString(DecodeEntities(value));
}

// Returns false at once with no file or after a recorded error, which makes repeated calls after
// the end harmless.
bool XMLParser::NextElement(XMLElement* element)
{
    if (!element || !mFile || mHasFailed)
        return false;

    // The outer loop repeats only to skip comments; every other element type returns from the
    // first pass.
    for (;;) {
        element->Type = XMLElement::TYPE_NONE;
        element->Section = mSection;
        element->Value.clear();
        element->Instruction.clear();
        element->Attributes.clear();

        // pendingSpace collapses a run of whitespace into one space, and only once Value has
        // content, so leading whitespace is dropped. quoteClosed lets an empty quoted value such
        // as x="" still be committed.
        bool pendingSpace = false;
        bool inQuotes = false;
        bool quoteClosed = false;
        bool inAttributes = false;
        bool afterEquals = false;
        std::u16string attributeName, attributeValue, lastAttributeName;

        auto commit = [&]() {
            AddAttribute(element, attributeName, attributeValue);
            attributeName.clear();
            attributeValue.clear();
            lastAttributeName.clear();
            afterEquals = false;
        };

        bool finished = false;
        while (!finished) {
            char16_t c;
            // Running out of input inside any element, text included, is an error. Only whitespace
            // before the end gives a quiet false.
            if (!GetChar(c)) {
                if (mIllegalSequence)
                    Fail("Illegal Character");
                if (element->Type != XMLElement::TYPE_NONE)
                    Fail("Unexpected End of File");
                return false;
            }
            // Newlines are counted in every state, including characters popped from pushed-back
            // text.
            if (c == '\n')
                ++mLineNum;

            int& type = element->Type;
            // A comment starts when whitespace follows "<!--". Characters then collect in
            // Instruction until it ends in "-->", which is cut off.
            if (type == XMLElement::TYPE_COMMENT) {
                std::string& ins = element->Instruction;
                ins += Narrow(c);
                const std::size_t n = ins.size();
                if (c == '>' && n >= 3 && ins[n - 2] == '-' && ins[n - 3] == '-') {
                    ins.resize(n - 3);
                    finished = true;
                }
                continue;
            }
            if (type == XMLElement::TYPE_INSTRUCTION) {
                // Non-space characters go into Value until the first whitespace, after which
                // everything goes into Instruction. For <?xml version="1.0"?> this gives Value
                // "xml" and Instruction ` version="1.0"`.
                std::string& target = element->Instruction.empty() && !IsSpace(c) ? element->Value : element->Instruction;
                target += Narrow(c);
                const std::size_t n = target.size();
                if (c == '>' && n >= 2 && target[n - 2] == '?') {
                    target.resize(n - 2);
                    finished = true;
                }
                continue;
            }

            bool ordinary = false;
            // Quotes flip the quoted state. Inside start and end tags they are dropped, but in
            // text they are kept as ordinary characters.
            if (c == '"') {
                inQuotes = !inQuotes;
                if (!inQuotes)
                    quoteClosed = true;
                if (type != XMLElement::TYPE_NONE && type != XMLElement::TYPE_ELEMENT)
                    continue; // quotes inside a tag are dropped
                ordinary = true;
            } else if (inQuotes) {
                ordinary = true;
            } else if (c == '<') {
                // A '<' ends a text run and is pushed back, so the next call begins the tag with
                // it.
                if (type == XMLElement::TYPE_ELEMENT) {
                    mBufferedText.push_back(c);
                    finished = true;
                    continue;
                }
                if (type == XMLElement::TYPE_NONE) {
                    type = XMLElement::TYPE_START;
                    continue;
                }
                return Fail("Unexpected '<'");
            } else if (c == '>') {
                if (type == XMLElement::TYPE_START) {
                    // Whether the tag closes itself: "<a/>", "<a />", "<a x=1/>".
                    bool closes = false;
                    // In "<a />" the space moves parsing into attributes and "/" becomes an
                    // attribute name. In "<a/>" the slash ends up on Value. In "<a x=1/>" it ends
                    // the last attribute's value "1/".
                    if (attributeName == u"/") {
                        closes = true;
                    } else {
                        if (!attributeName.empty()) {
                            const std::u16string name = DecodeEntities(attributeName);
                            commit();
                            lastAttributeName = name;
                        }
                        if (!lastAttributeName.empty()) {
                            auto it = element->Attributes.find(NarrowString(lastAttributeName));
                            if (it != element->Attributes.end() && !it->second.empty() && it->second.back() == '/') {
                                it->second = DecodeEntities(it->second.substr(0, it->second.size() - 1));
                                closes = true;
                            }
                        } else if (!element->Value.empty() && element->Value.back() == '/') {
                            element->Value.pop_back();
                            closes = true;
                        }
                    }
                    // The synthetic "</a>" makes the next call return the matching end tag, which
                    // keeps mSection balanced.
                    if (closes) {
                        PushBack("</" + element->Value + ">");
                        attributeName.clear();
                    }
                    // An empty section plus "a" gives "a", and then "b" gives "a/b".
                    mSection = mSection.empty() ? element->Value : mSection + "/" + element->Value;
                    finished = true;
                    continue;
                }
                if (type == XMLElement::TYPE_END) {
                    if (mSection.empty())
                        return Fail("Unexpected End");
                    // Only the last path segment must match. With mSection "a/b", "</b>" leaves
                    // "a" and "</c>" fails.
                    const std::size_t slash = mSection.rfind('/');
                    const std::string last = slash == std::string::npos ? mSection : mSection.substr(slash + 1);
                    if (last != element->Value)
                        return Fail("End '" + element->Value + "' Doesn't Match Start '" + last + "'");
                    mSection.erase(slash == std::string::npos ? 0 : slash);
                    finished = true;
                    continue;
                }
                return Fail("Unexpected '>'");
            } else if ((c == '/' || c == '?') && type == XMLElement::TYPE_START && element->Value.empty()) {
                type = c == '/' ? XMLElement::TYPE_END : XMLElement::TYPE_INSTRUCTION;
                continue;
            } else if (IsSpace(c)) {
                if (!element->Value.empty())
                    pendingSpace = true;
                if (type == XMLElement::TYPE_START && element->Value == "!--")
                    type = XMLElement::TYPE_COMMENT;
                continue;
            } else if (c <= 0x20) {
                return Fail("Illegal Character");
            } else {
                ordinary = true;
            }

            if (!ordinary)
                continue;
            // The first ordinary character outside any tag starts a text element.
            if (type == XMLElement::TYPE_NONE)
                type = XMLElement::TYPE_ELEMENT;
            // Text and end-tag names collect in Value with whitespace runs collapsed, so "</a b>"
            // gives "a b".
            if (type == XMLElement::TYPE_END || type == XMLElement::TYPE_ELEMENT) {
                if (pendingSpace) {
                    element->Value += ' ';
                    pendingSpace = false;
                }
                element->Value += Narrow(c);
                continue;
            }
            // A start tag: its name, then attribute names and values.
            if (pendingSpace) {
                pendingSpace = false;
                // The first space after the tag name enters attributes. In <a x y=1>, the space
                // then 'y' commits x with an empty value. In x= 1 nothing is committed because no
                // value has started. In x =1 the '=' itself stops a commit.
                if (!inAttributes) {
                    inAttributes = true;
                    afterEquals = false;
                } else if (!afterEquals && c != '=') {
                    commit();
                } else if (afterEquals && (!attributeValue.empty() || quoteClosed)) {
                    commit();
                }
            }
            if (!inAttributes) {
                element->Value += Narrow(c);
            } else if (c == '=' && !inQuotes) {
                afterEquals = true;
                quoteClosed = false;
            } else if (afterEquals) {
                attributeValue += c;
            } else {
                attributeName += c;
            }
        }

        // Finishing the element.
        if (!attributeName.empty())
            commit();
        // Text, tag names and instruction targets all get entity decoding here, once, after the
        // element has ended.
        element->Value = DecodeEntities(element->Value);
        if (element->Type != XMLElement::TYPE_COMMENT)
            return true;
    }
}

// Writes the bytes to a file with an .xml extension and returns how many elements parse before the
// end or the first error, or -1 if the file could not be written.
int FuzzXMLParser(const std::uint8_t* data, std::size_t size)
{
    const FuzzInputFile input(data, size, ".xml");
    if (!input.IsWritten())
        return -1;
    const std::string& path = input.GetPath();
    int count = 0;
    {
        // The inner scope makes the parser's destructor close the file before the function
        // returns.
        XMLParser parser;
        if (parser.OpenFile(path)) {
            XMLElement e;
            while (parser.NextElement(&e))
                ++count;
            // Calling again after the end stays harmless.
            parser.NextElement(&e);
        }
    }
    return count;
}

} // namespace Zesty
