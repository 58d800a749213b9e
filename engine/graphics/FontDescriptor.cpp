/*
 * Reads descriptor files into commands made of tokens and nested lists, and converts their values
 * on request. LoadDescriptor scans the file one character at a time, strips comments and carriage
 * returns, and cuts the text at unquoted semicolons. HandleCommandText splits each piece with
 * ParseToListAt and passes it to the virtual HandleCommand. The ElementTo* helpers and ResolveList
 * then turn a command's values into strings, numbers or lists, replacing bare names with copies of
 * entries from mDefineMap. Depth and element limits bound both parsing and resolving, and every
 * failure that sets a message does so through Error.
 */
#include "engine/graphics/FontDescriptor.h"

#include <algorithm>
#include <cstdio>

#include "engine/misc/StringUtils.h"
#include "engine/resources/PakInterface.h"

namespace Zesty {

namespace {

bool IsQuote(char c) { return c == '"' || c == '\''; }

// Nesting depth of a value: 0 for a token or null, otherwise one more than the deepest child, so
// "(a, (b))" gives 2.
int Depth(const DataElement* element)
{
    if (element == nullptr || !element->mIsList)
        return 0;
    int deepest = 0;
    for (const auto& child : static_cast<const ListDataElement*>(element)->mElementVector)
        deepest = std::max(deepest, Depth(child.get()));
    return deepest + 1;
}

// Number of elements a value expands to, counting each list itself, so "(a, (b))" counts 4.
// Summing stops once the limit is passed, because the caller only needs to know that the bound is
// exceeded.
std::size_t Count(const DataElement* element)
{
    if (element == nullptr || !element->mIsList)
        return 1;
    std::size_t total = 1;
    for (const auto& child : static_cast<const ListDataElement*>(element)->mElementVector) {
        total += Count(child.get());
        if (total > DescParser::kMaxResolvedElements)
            break;
    }
    return total;
}

} // namespace

DataElement::~DataElement() = default;

std::unique_ptr<DataElement> SingleDataElement::Clone() const { return std::make_unique<SingleDataElement>(*this); }

// Deep copy: each child is cloned, so the copy owns its own tree.
ListDataElement::ListDataElement(const ListDataElement& other) : DataElement(other)
{
    mElementVector.reserve(other.mElementVector.size());
    for (const auto& element : other.mElementVector)
        mElementVector.push_back(element->Clone());
}

// The clones are built in a local vector before they replace the current children, so a throwing
// clone leaves this list untouched. Self-assignment is skipped, and mIsList is forced to true so
// the object stays a list.
ListDataElement& ListDataElement::operator=(const ListDataElement& other)
{
    if (this != &other) {
        std::vector<std::unique_ptr<DataElement>> copy;
        copy.reserve(other.mElementVector.size());
        for (const auto& element : other.mElementVector)
            copy.push_back(element->Clone());
        mElementVector = std::move(copy);
        mIsList = true;
    }
    return *this;
}

std::unique_ptr<DataElement> ListDataElement::Clone() const { return std::make_unique<ListDataElement>(*this); }

DescParser::DescParser() = default;

DescParser::~DescParser() = default;

// Records the message and returns false, so failing paths can end with return Error(...).
bool DescParser::Error(const std::string& text)
{
    mError = text;
    return false;
}

// The lookup key is upper-cased, so names match regardless of case. Returns a pointer owned by the
// map, or null.
DataElement* DescParser::FindDefine(const std::string& name)
{
    auto it = mDefineMap.find(ToUpper(name));
    return it == mDefineMap.end() ? nullptr : it->second.get();
}

// Returns false without setting mError when the file cannot be opened. Quote and escape state
// carry across newlines, so a quoted value may span lines.
bool DescParser::LoadDescriptor(const std::string& path)
{
    PFILE* file = PakFOpen(path, "r");
    if (file == nullptr)
        return false;
    // Per-load state is reset so that an earlier load's message or pending text does not carry
    // into this one.
    mError.clear();
    mCurrentLine = 0;
    mCurrentLineText.clear();

    int lineCounter = 0;
    bool atLineStart = true;
    bool inComment = false;
    bool inSingle = false;
    bool inDouble = false;
    bool escaped = false;
    bool ok = true;

    // mCurrentLine is taken when the first character of a command arrives, so it names the line
    // where the command began. lineCounter counts the newlines seen so far, hence the +1.
    auto append = [&](const std::string& text) {
        if (mCurrentLineText.empty())
            mCurrentLine = lineCounter + 1;
        mCurrentLineText += text;
    };
    // Empty commands such as ";;" are skipped without calling HandleCommandText.
    auto runCommand = [&]() {
        bool result = true;
        if (!mCurrentLineText.empty())
            result = HandleCommandText(mCurrentLineText);
        mCurrentLineText.clear();
        return result;
    };

    for (;;) {
        const int ch = PakFGetC(file);
        if (ch == EOF)
            break;
        const char c = static_cast<char>(ch);
        if (c == '\r')
            continue;
        // A comment runs to the end of its line. The newline itself is still handled below, so
        // line counting stays correct.
        if (inComment) {
            if (c != '\n')
                continue;
            inComment = false;
        }
        if (c == '\n') {
            ++lineCounter;
            // A newline inside a command separates its values like a blank does.
            if (!atLineStart && !mCurrentLineText.empty())
                append("\n");
            atLineStart = true;
            continue;
        }
        // Leading blanks are dropped, and '#' starts a comment only as the first non-blank
        // character of a line. Anywhere else it is ordinary text.
        if (atLineStart) {
            if (c == ' ' || c == '\t')
                continue;
            atLineStart = false;
            if (c == '#') {
                inComment = true;
                continue;
            }
        }
        // The backslash is kept together with the escaped character so that ParseToListAt sees the
        // escape too. An escaped quote or semicolon therefore neither toggles quoting nor ends the
        // command.
        if (escaped) {
            append(std::string("\\") + c);
            escaped = false;
            continue;
        }
        // Only inside quotes does a backslash change this scanner's state. Outside quotes it
        // passes through unchanged, and ParseToListAt still treats it as an escape.
        if ((inSingle || inDouble) && c == '\\') {
            escaped = true;
            continue;
        }
        // The quote characters stay in the text; only an unquoted ';' is removed.
        if (c == '\'' && !inDouble) {
            inSingle = !inSingle;
        } else if (c == '"' && !inSingle) {
            inDouble = !inDouble;
        } else if (c == ';' && !inSingle && !inDouble) {
            if (!runCommand()) {
                ok = false;
                break;
            }
            continue;
        }
        append(std::string(1, c));
    }
    // Text after the last semicolon still runs as a command, so the final ';' is optional. It runs
    // only when every earlier command succeeded.
    if (ok && !runCommand())
        ok = false;
    mCurrentLineText.clear();
    mCurrentLine = 0;
    PakFClose(file);
    return ok;
}

// A command must start with a token, its name. An empty command succeeds without reaching
// HandleCommand.
bool DescParser::HandleCommandText(const std::string& text)
{
    ListDataElement list;
    std::size_t pos = 0;
    if (!ParseToList(text, &list, false, &pos))
        return false;
    if (list.mElementVector.empty())
        return true;
    if (list.mElementVector[0]->mIsList)
        return Error("Missing Command");
    return HandleCommand(list);
}

bool DescParser::ParseToList(const std::string& text, ListDataElement* list, bool expectListEnd, std::size_t* pos)
{
    return ParseToListAt(text, list, expectListEnd, pos, 0);
}

// Appends tokens and sublists to list while advancing *pos through text. A token grows one
// character at a time until a blank, tab, newline, carriage return or comma closes it. With
// expectListEnd set, the call returns at the matching ')'. For example, "font a, (1 2)" yields
// font, a, and a list holding 1 and 2.
bool DescParser::ParseToListAt(const std::string& text, ListDataElement* list, bool expectListEnd,
                               std::size_t* pos, int depth)
{
    SingleDataElement* token = nullptr;
    bool inSingle = false;
    bool inDouble = false;
    auto openToken = [&]() {
        if (token == nullptr) {
            auto element = std::make_unique<SingleDataElement>();
            token = element.get();
            list->mElementVector.push_back(std::move(element));
        }
    };
    while (*pos < text.size()) {
        const char c = text[(*pos)++];
        // A backslash copies the next character literally and drops itself, inside quotes or not.
        // A trailing backslash is ignored.
        if (c == '\\') {
            if (*pos < text.size()) {
                openToken();
                token->mString += text[(*pos)++];
            }
            continue;
        }
        // Inside quotes every character joins the token, including separators and the closing
        // quote. The other kind of quote does not close it.
        if (inSingle || inDouble) {
            if (c == '\'' && inSingle)
                inSingle = false;
            else if (c == '"' && inDouble)
                inDouble = false;
            token->mString += c;
            continue;
        }
        // A quote may begin or continue a token, so ab"c d" is one token that keeps its quotes.
        if (IsQuote(c)) {
            openToken();
            (c == '\'' ? inSingle : inDouble) = true;
            token->mString += c;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',') {
            token = nullptr;
            continue;
        }
        // A list must be separated from a preceding token. Nesting beyond kMaxListDepth fails
        // before recursing, which keeps recursion bounded.
        if (c == '(') {
            if (token != nullptr)
                return Error("Unexpected List Start");
            if (depth + 1 > kMaxListDepth)
                return Error("Unexpected List Start");
            auto sub = std::make_unique<ListDataElement>();
            ListDataElement* subList = sub.get();
            list->mElementVector.push_back(std::move(sub));
            if (!ParseToListAt(text, subList, true, pos, depth + 1))
                return false;
            continue;
        }
        // Closes the list the caller opened. At the top level a stray ')' is an error.
        if (c == ')') {
            if (!expectListEnd)
                return Error("Unexpected List End");
            return true;
        }
        openToken();
        token->mString += c;
    }
    if (inSingle)
        return Error("Unterminated Single Quotes");
    if (inDouble)
        return Error("Unterminated Double Quotes");
    if (expectListEnd)
        return Error("Unterminated List");
    return true;
}

// Removes the quote character the token starts with, except where it directly follows another one,
// so doubled quotes leave one: 'a''b' becomes a'b. Tokens that do not start with a quote come back
// unchanged.
std::string DescParser::Unquote(const std::string& token)
{
    if (token.empty() || !IsQuote(token[0]))
        return token;
    const char quote = token[0];
    std::string out;
    for (std::size_t i = 0; i < token.size(); ++i) {
        if (token[i] == quote && !(i > 0 && token[i - 1] == quote))
            continue;
        out += token[i];
    }
    return out;
}

// A token counts as a literal when it starts with a digit, a sign or a quote. ResolveListAt treats
// anything else as a define name.
bool DescParser::IsLiteral(const std::string& token)
{
    if (token.empty())
        return false;
    const char c = token[0];
    return (c >= '0' && c <= '9') || c == '"' || c == '\'' || c == '+' || c == '-';
}

// Resolves into a temporary, so dest keeps its old contents when resolving fails.
bool DescParser::ResolveList(const ListDataElement& source, ListDataElement& dest)
{
    ListDataElement result;
    std::size_t made = 0;
    if (!ResolveListAt(source, result, 0, made))
        return false;
    dest.mElementVector = std::move(result.mElementVector);
    return true;
}

// made counts every element produced across the whole recursion, including the full size of each
// define copied in. This stops nested define copies from growing a value past
// kMaxResolvedElements.
bool DescParser::ResolveListAt(const ListDataElement& source, ListDataElement& dest, int depth, std::size_t& made)
{
    dest.mElementVector.clear();
    for (const auto& element : source.mElementVector) {
        if (++made > kMaxResolvedElements)
            return Error("Invalid Paramater Type");
        if (element->mIsList) {
            if (depth + 1 > kMaxListDepth)
                return Error("Invalid Paramater Type");
            auto sub = std::make_unique<ListDataElement>();
            if (!ResolveListAt(static_cast<const ListDataElement&>(*element), *sub, depth + 1, made))
                return false;
            dest.mElementVector.push_back(std::move(sub));
            continue;
        }
        const std::string& token = static_cast<const SingleDataElement&>(*element).mString;
        // Empty tokens are dropped from the result.
        if (token.empty())
            continue;
        if (IsQuote(token[0])) {
            dest.mElementVector.push_back(std::make_unique<SingleDataElement>(Unquote(token)));
        } else if (IsLiteral(token)) {
            dest.mElementVector.push_back(std::make_unique<SingleDataElement>(token));
        } else {
            // A define's value is copied as stored. Its depth is added to the current depth, so
            // the copy cannot push nesting past kMaxListDepth.
            DataElement* value = FindDefine(token);
            if (value == nullptr)
                return Error("Unable to Dereference \"" + token + "\"");
            made += Count(value);
            if (depth + 1 + Depth(value) > kMaxListDepth || made > kMaxResolvedElements)
                return Error("Invalid Paramater Type");
            dest.mElementVector.push_back(value->Clone());
        }
    }
    return true;
}

// A list is resolved. A token must name a define whose value is a list; that list is copied as
// stored, without resolving. Fails without setting mError when the name is unknown or names a
// token.
bool DescParser::ElementToList(const DataElement* element, ListDataElement& list)
{
    if (element == nullptr)
        return false;
    if (element->mIsList)
        return ResolveList(static_cast<const ListDataElement&>(*element), list);
    DataElement* value = FindDefine(static_cast<const SingleDataElement&>(*element).mString);
    if (value == nullptr || !value->mIsList)
        return false;
    list = static_cast<const ListDataElement&>(*value);
    return true;
}

// Renders a value back as text. Tokens appear as stored, quotes included, and lists appear in
// parentheses with ", " between items, e.g. "(a, (b, c))".
std::string DescParser::ElementToText(const DataElement* element)
{
    if (element == nullptr)
        return std::string();
    if (!element->mIsList)
        return static_cast<const SingleDataElement&>(*element).mString;
    std::string out = "(";
    const auto& items = static_cast<const ListDataElement&>(*element).mElementVector;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += ElementToText(items[i].get());
    }
    return out + ")";
}

// A token that names a token define yields that define's unquoted value. Any other token yields
// itself unquoted, so an unknown name comes back as its own text. Lists and list defines fail.
bool DescParser::ElementToString(const DataElement* element, std::string& out)
{
    if (element == nullptr || element->mIsList)
        return false;
    const std::string& token = static_cast<const SingleDataElement&>(*element).mString;
    if (DataElement* value = FindDefine(token)) {
        if (value->mIsList)
            return false;
        out = Unquote(static_cast<const SingleDataElement&>(*value).mString);
        return true;
    }
    out = Unquote(token);
    return true;
}

// Unlike ElementToList, an unknown name here sets mError. Items from a resolved list have been
// unquoted, but items copied straight from a define keep their text as stored.
bool DescParser::ElementToStringList(const DataElement* element, std::vector<std::string>& out)
{
    if (element == nullptr)
        return false;
    ListDataElement items;
    if (element->mIsList) {
        if (!ResolveList(static_cast<const ListDataElement&>(*element), items))
            return false;
    } else {
        const std::string& token = static_cast<const SingleDataElement&>(*element).mString;
        DataElement* value = FindDefine(token);
        if (value == nullptr)
            return Error("Unable to Dereference \"" + token + "\"");
        if (!value->mIsList)
            return false;
        items = static_cast<const ListDataElement&>(*value);
    }
    out.clear();
    // A nested list among the items fails the call, and out keeps the strings taken before it.
    for (const auto& item : items.mElementVector) {
        if (item->mIsList)
            return false;
        out.push_back(static_cast<const SingleDataElement&>(*item).mString);
    }
    return true;
}

// Each string must pass ParseInt. The first one that fails ends the call, leaving out partly
// filled.
bool DescParser::ElementToIntList(const DataElement* element, std::vector<int>& out)
{
    std::vector<std::string> strings;
    if (!ElementToStringList(element, strings))
        return false;
    out.clear();
    for (const std::string& text : strings) {
        std::int32_t value = 0;
        if (!ParseInt(text, value))
            return false;
        out.push_back(value);
    }
    return true;
}

// Same as ElementToIntList, using ParseDouble.
bool DescParser::ElementToDoubleList(const DataElement* element, std::vector<double>& out)
{
    std::vector<std::string> strings;
    if (!ElementToStringList(element, strings))
        return false;
    out.clear();
    for (const std::string& text : strings) {
        double value = 0.0;
        if (!ParseDouble(text, value))
            return false;
        out.push_back(value);
    }
    return true;
}

} // namespace Zesty
