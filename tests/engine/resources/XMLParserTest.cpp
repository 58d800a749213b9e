/*
 * Checks XMLParser on documents read from disk and from a pak archive, in an 8-bit code page,
 * UTF-8 with a byte-order mark, and UTF-16 in both byte orders. Encodings turns one UTF-8 source
 * into those four byte forms. ParseBytes writes the bytes to a temporary file, reads every
 * element, and flattens each one with Render into a single text line. The result also records the
 * parser's failure flag, error text and current line. The expected lines are converted to the
 * 8-bit code page, so one list checks all four encodings. Further tests cover illegal byte
 * sequences, line counting, open failures, archive lookup and fuzzed input.
 */
#include "engine/resources/PakBuilder.h"
#include "engine/resources/XMLParser.h"

#include "engine/resources/MutationSupport.h"
#include "platform/system/utf8.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Zesty;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

// One element as text: type|section|value|instruction|name=value,...
std::string Render(const XMLElement& e)
{
    // Type is printed as a number. In the expected lists, 1 is a start tag, 2 an end tag, 3 text
    // and 4 an instruction.
    std::string s = std::to_string(e.Type) + "|" + e.Section + "|" + e.Value;
    if (e.Type == XMLElement::TYPE_INSTRUCTION)
        s += "|" + e.Instruction;
    // Attributes appear in the container's iteration order, which the expected lists show as
    // sorted, for example "PUBLIC=" before "html=".
    if (!e.Attributes.empty()) {
        s += "|";
        bool first = true;
        for (const auto& [k, v] : e.Attributes) {
            s += (first ? "" : ",") + k + "=" + v;
            first = false;
        }
    }
    return s;
}

struct ParseResult {
    std::vector<std::string> elements;
    bool failed = false;
    std::string error;
    int line = 0;
};

ParseResult ParseBytes(const std::string& bytes)
{
    // Each call gets its own temporary folder, so cases never share a file.
    TempDir dir;
    write_file(dir.file("doc.xml"), bytes);
    ParseResult r;
    XMLParser parser;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_TRUE(parser.OpenFile(dir.file("doc.xml")));
    XMLElement e;
    // Reads until NextElement returns false, whether at the end or on an error; failed tells the
    // two apart.
    while (parser.NextElement(&e))
        r.elements.push_back(Render(e));
    r.failed = parser.HasFailed();
    r.error = parser.GetErrorText();
    r.line = parser.GetCurrentLine();
    return r;
}

// The same document in the program's 8-bit code page, in UTF-8 with its mark and in
// UTF-16 of both byte orders with theirs; source texts are written in UTF-8.
std::vector<std::pair<std::string, std::string>> Encodings(const std::string& utf8)
{
    std::u16string units;
    // decode_utf8 moves pos past each character it reads, and each code point becomes one UTF-16
    // unit.
    for (std::size_t pos = 0; pos < utf8.size();)
        units += static_cast<char16_t>(platform::decode_utf8(utf8, pos));
    // Each unit is written low byte first after FF FE, and high byte first after FE FF. For
    // example, '<' (0x3C) becomes 3C 00 and 00 3C.
    std::string le = "\xFF\xFE", be = "\xFE\xFF";
    for (char16_t u : units) {
        le += static_cast<char>(u & 0xFF);
        le += static_cast<char>(u >> 8);
        be += static_cast<char>(u >> 8);
        be += static_cast<char>(u & 0xFF);
    }
    // The 8-bit form has no mark, while UTF-8 gets the three-byte mark in front.
    return {
        {"8-bit", platform::utf8_to_8bit(utf8)},
        {"UTF-8", "\xEF\xBB\xBF" + utf8},
        {"UTF-16LE", le},
        {"UTF-16BE", be},
    };
}

struct DocCase {
    const char* doc;
    std::vector<std::string> expected;
    const char* error; // null for a clean end
};

} // namespace

TEST(XMLParser, DocumentsInEveryEncoding)
{
    // Each case gives a document, its rendered elements and the error text. Edge cases shown
    // include unquoted values, "/" inside a quoted value, "<!--x-->" with no spaces read as a tag,
    // collapsed whitespace in text and a repeated attribute keeping its last value.
    const std::vector<DocCase> cases = {
        {"<a x=\"1\"/>", {"1||a|x=1", "2|a|a"}, nullptr},
        {"<a x=1/>", {"1||a|x=1", "2|a|a"}, nullptr},
        {"<a/>", {"1||a", "2|a|a"}, nullptr},
        {"<a />", {"1||a", "2|a|a"}, nullptr},
        {"<a x=\"1\" />", {"1||a|x=1", "2|a|a"}, nullptr},
        {"<a x=\"p/\">", {"1||a|x=p", "2|a|a"}, nullptr},
        {"<r><a x=\"1\" y=\"2\"><b/></a></r>",
            {"1||r", "1|r|a|x=1,y=2", "1|r/a|b", "2|r/a/b|b", "2|r/a|a", "2|r|r"}, nullptr},
        {"<!-- a comment --><a></a>", {"1||a", "2|a|a"}, nullptr},
        {"<a><!-- inside <b> -->t</a>", {"1||a", "3|a|t", "2|a|a"}, nullptr},
        {"<!--x--><a/>", {"1||!--x--", "1|!--x--|a", "2|!--x--/a|a"}, nullptr},
        {"<!DOCTYPE html PUBLIC><a></a>", {"1||!DOCTYPE|PUBLIC=,html=", "1|!DOCTYPE|a", "2|!DOCTYPE/a|a"}, nullptr},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>",
            {"4||xml| version=\"1.0\" encoding=\"utf-8\"", "1||a", "2|a|a"}, nullptr},
        {"<a>  one \t two\r\n  three  </a>", {"1||a", "3|a|one two three", "2|a|a"}, nullptr},
        {"<a>say \"a  b\" ok</a>", {"1||a", "3|a|say \"a  b\" ok", "2|a|a"}, nullptr},
        {"<a x=\"p=q\" y = \"2\"/>", {"1||a|x=p=q,y=2", "2|a|a"}, nullptr},
        {"<a x=\"\" y=\"2\"/>", {"1||a|x=,y=2", "2|a|a"}, nullptr},
        {"<a x y/>", {"1||a|x=,y/="}, nullptr},
        {"<a x y></a>", {"1||a|x=,y=", "2|a|a"}, nullptr},
        {"<a x=\"1\" x=\"2\"></a>", {"1||a|x=2", "2|a|a"}, nullptr},
        {"<a>&amp;lt; &foo; & x</a>", {"1||a", "3|a|&lt; & & x", "2|a|a"}, nullptr},
        // The '/' that closes the tag lands in the value, which is then decoded once more.
        {"<a x=\"&lt;&gt;&quot;&apos;&nbsp;&cr;&amp;amp;&#65;\"/>", {"1||a|x=<>\"' \n&&", "2|a|a"}, nullptr},
        {"<a x=\"&amp;amp;&#65;\"></a>", {"1||a|x=&amp;&", "2|a|a"}, nullptr},
        {"<a x=\"a&amp;b\" y=\"&lt;\"></a>", {"1||a|x=a&b,y=<", "2|a|a"}, nullptr},
        {"<a x=\"c/\"/>", {"1||a|x=c/", "2|a|a"}, nullptr},
        {"<a></a>  \n\t ", {"1||a", "2|a|a"}, nullptr},
        {"", {}, nullptr},
        {"<a>Привет, мир</a>", {"1||a", "3|a|Привет, мир", "2|a|a"}, nullptr},
        {"<ключ имя=\"Ёлка\"/>", {"1||ключ|имя=Ёлка", "2|ключ|ключ"}, nullptr},
        {"<a>text", {"1||a"}, "Unexpected End of File"},
        {"<a", {}, "Unexpected End of File"},
        {"<a x=\"1>", {}, "Unexpected End of File"},
        {"<a></b>", {"1||a"}, "End 'b' Doesn't Match Start 'a'"},
        {"<a><b></a>", {"1||a", "1|a|b"}, "End 'a' Doesn't Match Start 'b'"},
        {"</a>", {}, "Unexpected End"},
        {"<a <b>", {}, "Unexpected '<'"},
        {"</a <b>", {}, "Unexpected '<'"},
        {"a > b", {}, "Unexpected '>'"},
        {"<a>x</a>>", {"1||a", "3|a|x", "2|a|a"}, "Unexpected '>'"},
        {"<a>\x01</a>", {"1||a"}, "Illegal Character"},
    };
    // Every case runs in all four encodings, and SCOPED_TRACE names the encoding on failure.
    for (const DocCase& c : cases) {
        for (const auto& [encoding, bytes] : Encodings(c.doc)) {
            SCOPED_TRACE(std::string(encoding) + ": " + c.doc);
            const ParseResult r = ParseBytes(bytes);
            std::vector<std::string> expected;
            // Parser output is in the 8-bit code page whatever the input encoding, so the UTF-8
            // expectations are converted first.
            for (const std::string& e : c.expected)
                expected.push_back(platform::utf8_to_8bit(e));
            EXPECT_EQ(r.elements, expected);
            // A failure must happen exactly when an error text is given, and a clean end must
            // leave the error text empty.
            EXPECT_EQ(r.failed, c.error != nullptr);
            EXPECT_EQ(r.error, c.error ? c.error : "");
        }
    }
}

TEST(XMLParser, LineNumbersPointAtTheError)
{
    const ParseResult ok = ParseBytes("<a>\n<b x=\"1\n2\"/>\n</a>\n");
    EXPECT_FALSE(ok.failed);
    EXPECT_EQ(ok.line, 5);
    EXPECT_EQ(ok.elements[1], "1|a|b|x=1\n2");

    const ParseResult bad = ParseBytes("<a>\n\n<b></c>\n</a>\n");
    EXPECT_TRUE(bad.failed);
    EXPECT_EQ(bad.error, "End 'c' Doesn't Match Start 'b'");
    EXPECT_EQ(bad.line, 3);
}

TEST(XMLParser, CharactersWithoutAnEightBitFormBecomeQuestionMarks)
{
    // Of the three characters, the first two come out as '?' and the third as a single 8-bit byte,
    // both in the attribute and in the text.
    for (const auto& [encoding, bytes] : Encodings("<a x=\"ü中€\">ü中€</a>")) {
        // The 8-bit form is skipped; only the three Unicode encodings are checked.
        if (std::string(encoding) == "8-bit")
            continue;
        SCOPED_TRACE(encoding);
        const ParseResult r = ParseBytes(bytes);
        ASSERT_EQ(r.elements.size(), 3u);
        EXPECT_EQ(r.elements[0], "1||a|x=??\x88");
        EXPECT_EQ(r.elements[1], "3|a|??\x88");
    }
}

TEST(XMLParser, EightBitBytesPassThroughUnchanged)
{
    // With no mark, the bytes 0xA0 to 0xFF are read as 8-bit characters.
    std::string doc = "<a x=\"";
    for (int b = 0xA0; b <= 0xFF; ++b)
        doc += static_cast<char>(b);
    doc += "\"/>";
    const ParseResult r = ParseBytes(doc);
    ASSERT_EQ(r.elements.size(), 2u);
    // The value starts after the 6 characters of `<a x="` and is 0x60 = 96 bytes long, one per
    // byte from 0xA0 to 0xFF.
    EXPECT_EQ(r.elements[0], "1||a|x=" + doc.substr(6, 0x60));
}

TEST(XMLParser, IllegalSequences)
{
    struct Case {
        std::string bytes;
        const char* error;
        std::size_t elements;
    };
    // The mark makes the parser decode UTF-8, so invalid sequences are errors instead of 8-bit
    // characters.
    const std::string bom8 = "\xEF\xBB\xBF";
    const std::vector<Case> cases = {
        {bom8 + "<a>\xC3\x28</a>", "Illegal Character", 1},          // bad continuation byte
        {bom8 + "<a>\x80</a>", "Illegal Character", 1},              // lone continuation byte
        {bom8 + "<a>\xC0\x80</a>", "Illegal Character", 1},          // overlong
        {bom8 + "<a>\xE0\x80\x80</a>", "Illegal Character", 1},
        {bom8 + "<a>\xF0\x80\x80\x80</a>", "Illegal Character", 1},
        {bom8 + "<a>\xED\xA0\x80</a>", "Illegal Character", 1},      // surrogate
        {bom8 + "<a>\xEF\xBF\xBE</a>", "Illegal Character", 1},      // U+FFFE
        {bom8 + "<a>\xFE</a>", "Illegal Character", 1},
        {bom8 + "<a>\xE2\x82", "Illegal Character", 1},              // cut short
        {bom8 + "<a x=\"\xC3\x28\"/>", "Unexpected End of File", 0}, // inside an element
    };
    // A bad sequence in text leaves the start tag already reported. Inside an attribute the tag
    // never completes, so nothing is reported and the error is an end of file.
    for (const Case& c : cases) {
        const ParseResult r = ParseBytes(c.bytes);
        EXPECT_TRUE(r.failed) << c.bytes;
        EXPECT_EQ(r.error, c.error) << c.bytes;
        EXPECT_EQ(r.elements.size(), c.elements) << c.bytes;
    }
}

TEST(XMLParser, Utf8Details)
{
    // A second byte-order mark after the first character is an ordinary character.
    const ParseResult r = ParseBytes("\xEF\xBB\xBF<a>\xF0\x9F\x98\x80 \xE2\x82\xAC</a>");
    // The text element is the middle one of the three.
    ASSERT_EQ(r.elements.size(), 3u);
    EXPECT_EQ(r.elements[1], "3|a|? \x88");
    EXPECT_FALSE(r.failed);
}

TEST(XMLParser, Utf16Surrogates)
{
    // A pair stands for one character outside the code page.
    const std::string pair = std::string("\xFF\xFE<\0a\0>\0", 8) + std::string("\x3D\xD8\x00\xDE", 4)
        + std::string("<\0/\0a\0>\0", 8);
    ParseResult r = ParseBytes(pair);
    EXPECT_EQ(r.elements, (std::vector<std::string>{"1||a", "3|a|?", "2|a|a"}));
    EXPECT_FALSE(r.failed);

    // A high surrogate without its partner ends the input.
    const std::string cut = std::string("\xFF\xFE<\0a\0/\0>\0", 10) + std::string("\x3D\xD8 \0", 4);
    r = ParseBytes(cut);
    EXPECT_EQ(r.elements, (std::vector<std::string>{"1||a", "2|a|a"}));
    EXPECT_FALSE(r.failed);

    // An odd trailing byte is the end of the input.
    r = ParseBytes(std::string("\xFE\xFF\0<\0a\0/\0>\0", 11));
    // 11 bytes: the 2-byte mark, four units for "<a/>", and one stray zero byte that is dropped.
    EXPECT_EQ(r.elements, (std::vector<std::string>{"1||a", "2|a|a"}));
}

TEST(XMLParser, OpenFailure)
{
    // A failed open sets the failure flag and leaves the line at 0; NextElement then returns false
    // at once.
    XMLParser parser;
    EXPECT_FALSE(parser.OpenFile("no/such/file.xml"));
    EXPECT_TRUE(parser.HasFailed());
    EXPECT_EQ(parser.GetErrorText(), "Unable to open file no/such/file.xml");
    EXPECT_EQ(parser.GetCurrentLine(), 0);
    XMLElement e;
    EXPECT_FALSE(parser.NextElement(&e));
}

TEST(XMLParser, StopsAfterTheEnd)
{
    TempDir dir;
    write_file(dir.file("d.xml"), "<a/>");
    XMLParser parser;
    ASSERT_TRUE(parser.OpenFile(dir.file("d.xml")));
    EXPECT_EQ(parser.GetFileName(), dir.file("d.xml"));
    EXPECT_EQ(parser.GetCurrentLine(), 1);
    XMLElement e;
    // "<a/>" yields a start and an end element. Later calls keep returning false without setting
    // the failure flag.
    EXPECT_TRUE(parser.NextElement(&e));
    EXPECT_TRUE(parser.NextElement(&e));
    EXPECT_FALSE(parser.NextElement(&e));
    EXPECT_FALSE(parser.NextElement(&e));
    EXPECT_FALSE(parser.HasFailed());
}

TEST(XMLParser, ReadsThroughTheArchive)
{
    TempDir dir;
    std::string image, error;
    // Index 2 of Encodings is the UTF-16LE form.
    const std::string utf16 = Encodings("<t a=\"Ж\"/>")[2].second;
    // The archive is built in memory, with backslash-separated entry names, and then registered
    // through gPakInterface.
    ASSERT_TRUE(MakePakImage({{"xmltest\\doc.xml", "<r>\r\n<t a=\"1\"/>\r\n</r>\r\n", 0}, {"xmltest\\u16.xml", utf16, 0}}, image, error));
    write_file(dir.file("x.pak"), image);
    ASSERT_TRUE(gPakInterface->AddPakFile(dir.file("x.pak")));

    XMLParser parser;
    // The entry is found despite different letter case and forward slashes.
    ASSERT_TRUE(parser.OpenFile("XMLTEST/Doc.xml"));
    XMLElement e;
    std::vector<std::string> got;
    while (parser.NextElement(&e))
        got.push_back(Render(e));
    EXPECT_FALSE(parser.HasFailed());
    EXPECT_EQ(got, (std::vector<std::string>{"1||r", "1|r|t|a=1", "2|r/t|t", "2|r|r"}));
    EXPECT_EQ(parser.GetCurrentLine(), 4);

    XMLParser p16;
    ASSERT_TRUE(p16.OpenFile("xmltest\\u16.xml"));
    ASSERT_TRUE(p16.NextElement(&e));
    // The UTF-16 entry in the archive is decoded too, and the letter comes out as one 8-bit byte.
    EXPECT_EQ(e.Attributes["a"], "\xC6");
}

TEST(XMLParser, FuzzedDocumentsNeverCrash)
{
    // Three documents in four encodings each give 12 seeds, which are used in turn.
    std::vector<std::string> seeds;
    for (const char* doc : {
             "<?xml version=\"1.0\"?><!DOCTYPE x><r a=\"1\" b='2'><!-- c --><i x=\"&lt;\"/>text &amp; more<j/></r>",
             "<ResourceManifest><Resources id=\"Common\"><SetDefaults path=\"images\"/><Image id=\"A\" path=\"a\"/></Resources></ResourceManifest>",
             "<a>Привет <b c=\"Ёж\">мир</b></a>"}) {
        for (const auto& [encoding, bytes] : Encodings(doc))
            seeds.push_back(bytes);
    }
    // A fixed seed makes the run repeatable.
    mutation::Mutator m(777);
    int total = 0;
    for (int i = 0; i < 4000; ++i) {
        const std::string input = m.mutate(seeds[i % seeds.size()]);
        // FuzzXMLParser must never return a negative count, and the 4000 results together must
        // exceed 4000.
        const int n = FuzzXMLParser(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
        EXPECT_GE(n, 0);
        total += n;
    }
    EXPECT_GT(total, 4000);
}
