#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Zesty {

// One value of a font descriptor command: a single token as written (quotes included)
// or a list of values.
class DataElement {
public:
    bool mIsList = false;

    DataElement() = default;
    DataElement(const DataElement&) = default;
    DataElement& operator=(const DataElement&) = default;
    virtual ~DataElement();
    virtual std::unique_ptr<DataElement> Clone() const = 0;
};

class SingleDataElement : public DataElement {
public:
    std::string mString;

    SingleDataElement() = default;
    explicit SingleDataElement(std::string text) : mString(std::move(text)) {}
    std::unique_ptr<DataElement> Clone() const override;
};

class ListDataElement : public DataElement {
public:
    std::vector<std::unique_ptr<DataElement>> mElementVector;

    ListDataElement() { mIsList = true; }
    ListDataElement(const ListDataElement& other);
    ListDataElement& operator=(const ListDataElement& other);
    std::unique_ptr<DataElement> Clone() const override;

    std::size_t size() const { return mElementVector.size(); }
    const DataElement* at(std::size_t i) const { return mElementVector[i].get(); }
};

// Reads a descriptor file: splits it into commands, each command into values and nested
// lists, resolves named values (defines) and hands every command to HandleCommand.
class DescParser {
public:
    // Nested lists deeper than this are refused, so a hostile file cannot exhaust the
    // stack; a resolved value may hold at most kMaxResolvedElements values, since copies
    // of defines inside defines could double a value with every command.
    static constexpr int kMaxListDepth = 64;
    static constexpr std::size_t kMaxResolvedElements = 1u << 16;

    std::string mError;
    int mCurrentLine = 0;         // line on which the current command began, 1-based
    std::string mCurrentLineText; // the current command's text
    std::map<std::string, std::unique_ptr<DataElement>> mDefineMap; // upper-case names

    DescParser();
    DescParser(const DescParser&) = delete;
    DescParser& operator=(const DescParser&) = delete;

    virtual bool Error(const std::string& text);
    virtual DataElement* FindDefine(const std::string& name);
    virtual bool HandleCommand(const ListDataElement& params) = 0;
    virtual ~DescParser();

    // True when every command of the file succeeded.
    bool LoadDescriptor(const std::string& path);
    bool HandleCommandText(const std::string& text);
    bool ParseToList(const std::string& text, ListDataElement* list, bool expectListEnd, std::size_t* pos);

    static std::string Unquote(const std::string& token);
    static bool IsLiteral(const std::string& token);

    bool ResolveList(const ListDataElement& source, ListDataElement& dest);
    bool ElementToList(const DataElement* element, ListDataElement& list);
    std::string ElementToText(const DataElement* element);
    bool ElementToString(const DataElement* element, std::string& out);
    bool ElementToStringList(const DataElement* element, std::vector<std::string>& out);
    bool ElementToIntList(const DataElement* element, std::vector<int>& out);
    bool ElementToDoubleList(const DataElement* element, std::vector<double>& out);

private:
    bool ParseToListAt(const std::string& text, ListDataElement* list, bool expectListEnd, std::size_t* pos,
                       int depth);
    bool ResolveListAt(const ListDataElement& source, ListDataElement& dest, int depth, std::size_t& made);
};

} // namespace Zesty
