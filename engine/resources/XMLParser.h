#pragma once
#include "engine/resources/PakInterface.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Zesty {

// One element handed out by XMLParser::NextElement; reused by the caller.
class XMLElement {
public:
    static constexpr int TYPE_NONE = 0;
    static constexpr int TYPE_START = 1;
    static constexpr int TYPE_END = 2;
    static constexpr int TYPE_ELEMENT = 3; // a text run
    static constexpr int TYPE_INSTRUCTION = 4;
    static constexpr int TYPE_COMMENT = 5;

    int Type = TYPE_NONE;
    std::string Section;     // the enclosing tags joined with '/'; an end tag's includes its own name
    std::string Value;       // tag name, text, or instruction target
    std::string Instruction; // a processing instruction's body after its target
    std::map<std::string, std::string> Attributes;
};

// A forgiving XML tokenizer reading one file through the pak layer. 8-bit input is taken
// as it stands; UTF-8 and UTF-16 input (told by the byte-order mark) is converted to
// Windows-1251, a character without a 1251 form becoming '?'.
class XMLParser {
public:
    XMLParser();
    virtual ~XMLParser();
    XMLParser(const XMLParser&) = delete;
    XMLParser& operator=(const XMLParser&) = delete;

    bool OpenFile(const std::string& name);
    // The next element; false at the end of the input or on an error (HasFailed tells).
    bool NextElement(XMLElement* element);

    bool HasFailed() const { return mHasFailed; }
    std::string GetErrorText() const { return mErrorText; }
    std::string GetFileName() const { return mFileName; }
    int GetCurrentLine() const { return mLineNum; }

private:
    enum class Reader { Byte, Utf8, Utf16 };

    bool ReadByte(std::uint8_t& b);
    bool ReadChar(char16_t& c);
    bool ReadUtf8(char16_t& c);
    bool ReadUtf16(char16_t& c);
    bool GetChar(char16_t& c);
    void PushBack(const std::string& narrow);
    char Narrow(char16_t c) const;
    std::string NarrowString(const std::u16string& s) const;
    bool Fail(const std::string& text);
    void AddAttribute(XMLElement* element, const std::u16string& name, const std::u16string& value);

    std::string mFileName;
    std::string mErrorText;
    int mLineNum = 0;
    PFILE* mFile = nullptr;
    bool mHasFailed = false;
    bool mIllegalSequence = false;
    std::vector<char16_t> mBufferedText; // push-back stack, top at the back
    std::string mSection;
    Reader mReader = Reader::Byte;
    bool mFirstChar = false;
    bool mByteSwap = false;
};

// Feeds arbitrary bytes to the parser as a file and reads every element; for fuzzing.
// Returns the number of elements read.
int FuzzXMLParser(const std::uint8_t* data, std::size_t size);

} // namespace Zesty
