#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "movra/xml/ixmlstream.h"
#include "movra/xml/node.h"
#include "movra/xml/oxmlstream.h"
#include "reader_support.h"

using namespace movra::xml;

namespace {

const std::string decl = "<?xml version=\"1.0\"?>";

struct Case {
    std::string input;
    std::string nodes;
    bool normalize = true;
};

// Reads each case both from a string stream and one character at a time, so that
// every position in the input also lies on a refill boundary once.
void check(const Case& c)
{
    std::istringstream whole(c.input);
    ixmlstream a(whole);
    a.normalizeWhitespace = c.normalize;
    EXPECT_EQ(readAll(a), c.nodes) << "input: " << c.input;

    trickleBuffer trickle(c.input);
    std::istream slow(&trickle);
    ixmlstream b(slow);
    b.normalizeWhitespace = c.normalize;
    EXPECT_EQ(readAll(b), c.nodes) << "input (one character at a time): " << c.input;
}

// Reads the input to its end or failure, once from a string stream and once one character at
// a time, and hands each reader with the nodes it read to check.
void readBothWays(const std::string& input, const std::function<void(ixmlstream&, const std::string&)>& check)
{
    std::istringstream whole(input);
    trickleBuffer trickle(input);
    std::istream slow(&trickle);
    for (std::istream* stream : {static_cast<std::istream*>(&whole), &slow}) {
        ixmlstream reader(*stream);
        const std::string nodes = readAll(reader);
        check(reader, nodes);
    }
}

} // namespace

TEST(XmlReader, Declaration)
{
    const Case cases[] = {
        {"", "!not an xml document"},
        {"<?xm", "!not an xml document"},
        {" " + decl, "!not an xml document"},
        {"\xEF\xBB\xBF" + decl, "!not an xml document"},
        {"<?XML version=\"1.0\"?>", "!not an xml document"},
        {"<?xml?>", "doc(,) $"},
        {"<?xml version=\"1.1\"?>", "!wrong version"},
        {"<?xml encoding='latin1' version=\"1.0\"?>", "doc(latin1,) $"},
        {"<?xml version='1.0' encoding=\"x\" standalone='yes' other='z'?>", "doc(x,yes) $"},
        {"<?xml version  =  '1.0'  ?>", "doc(,) $"},
        {"<?xml version?>", "!wrong version"},
        {"<?xml ?", "!not an xml document"},
        {"<?xml ?x", "!not an xml document"},
        {"<?xml junk?>", "!not an xml document"},
        {"<?xml", "!not an xml document"},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(XmlReader, Elements)
{
    const Case cases[] = {
        {decl + "<a x='1' y=\"2\"/>", "doc(,) <a @x=1 @y=2 / $"},
        {decl + "\n<a>\n  <b/>\n</a>\n", "doc(,) <a <b / / $"},
        {decl + "<a/ >", "doc(,) <a / $"},
        {decl + "<a></a >", "doc(,) <a / $"},
        {decl + "<a x = \"1\"y='2'></a>", "doc(,) <a @x=1 @y=2 / $"},
        {decl + "<a x='say \"hi\"' y=\"it's\"/>", "doc(,) <a @x=say \"hi\" @y=it's / $"},
        {decl + "<a x='1' x='2'/>", "doc(,) <a @x=1 @x=2 / $"},
        {decl + "<ns:a-b.c_1 d:e='f'/>", "doc(,) <ns:a-b.c_1 @d:e=f / $"},
        {decl + "<1/><-/>", "doc(,) <1 / <- / $"},
        {decl + "<></>", "doc(,) < / $"},
        {decl + "<a/><b/>text", "doc(,) <a / <b / t[text] $"},
        {decl + "<?xml version=\"1.0\"?>", "doc(,) ?xml[version=\"1.0\"] $"},
        {decl + "<?pi  some data ?>", "doc(,) ?pi[some data ] $"},
        {decl + "<?pi?>", "doc(,) ?pi[] $"},
        {decl + "<a><![CDATA[x]]]></a>", "doc(,) <a cd[x]] / $"},
        {decl + "<a><![CDATA[ <&amp;> ]]></a>", "doc(,) <a cd[ <&amp;> ] / $"},
        {decl + "<!-- a-b -->", "doc(,) c[ a-b ] $"},
        {decl + "<!---->", "doc(,) c[] $"},
        {decl + "<a>\xC3\xA4\x80\xFF<b\x80/></a>", "doc(,) <a t[\xC3\xA4\x80\xFF] !malformed tag name"},
        {decl + "<a x='\x80\xFF'>\x80 \xFF</a>", "doc(,) <a @x=\x80\xFF t[\x80 \xFF] / $"},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(XmlReader, CharacterData)
{
    const Case cases[] = {
        {decl + "<a>  x   y  </a>", "doc(,) <a t[x y] / $"},
        {decl + "<a>  x   y  </a>", "doc(,) <a t[x   y  ] / $", false},
        {decl + "<a>\tx\n\ny\t</a>", "doc(,) <a t[x y] / $"},
        {decl + "<a>x\r\ny</a>", "doc(,) <a t[x\r y] / $"},
        {decl + "<a>x &lt; </a>", "doc(,) <a t[x <] / $"},
        {decl + "<a x='  1  2 '/>", "doc(,) <a @x=1 2 / $"},
        {decl + "<a x='  1  2 '/>", "doc(,) <a @x=  1  2  / $", false},
        {decl + "<a x=\"&quot;\" y='&apos;&lt;'/>", "doc(,) <a @x=\" @y='< / $"},
    };
    for (const Case& c : cases)
        check(c);
}

// An entity reference is a name, or `#` and a name, up to `;`: the five predefined ones are
// decoded and any other stays as written. One whose name is no name (it holds a blank, markup,
// a quote or a line end, or is longer than any entity's) is a stray `&`: the document is broken
// where it stands, and nothing up to a `;` further on is taken in. The end of input inside the
// name cuts the reference.
TEST(XmlReader, EntityReferences)
{
    const std::string longest(32, 'n');
    struct Entity {
        std::string body;   // after the declaration
        std::string nodes;  // after the declaration's
        std::string broken; // where a broken document's broken part begins; none: sound or cut
    };
    const Entity cases[] = {
        {"<a>a &amp; b</a>", "<a t[a & b] / $", ""},
        {"<a>&lt;&gt;&quot;&apos;&amp;amp;</a>", "<a t[<>\"'&amp;] / $", ""},
        {"<a>&foo; &#65; &#x4A; &; &a.b-c:D_1;</a>", "<a t[&foo; &#65; &#x4A; &; &a.b-c:D_1;] / $", ""},
        {"<a>&" + longest + ";</a>", "<a t[&" + longest + ";] / $", ""},
        {"<a x='&amp;&lt;' y=\"&quot;&bar;\"/>", "<a @x=&< @y=\"&bar; / $", ""},
        {"<a>x &am", "<a t[x &am;] !unexpected end of file", ""},
        {"<a>x &amp", "<a t[x &] !unexpected end of file", ""},
        {"<a>x &", "<a t[x &;] !unexpected end of file", ""},
        {"<a x='&#6", "<a @x=&#6; !malformed attribute", ""},
        {"<a>x & y;</a>", "<a !malformed entity reference", "& y"},
        {"<a>x &a b;</a>", "<a !malformed entity reference", "&a b"},
        {"<a>&a<b/>;</a>", "<a !malformed entity reference", "&a<"},
        {"<a>&a>;</a>", "<a !malformed entity reference", "&a>"},
        {"<a>&a&b;</a>", "<a !malformed entity reference", "&a&"},
        {"<a>&a\"b;</a>", "<a !malformed entity reference", "&a\""},
        {"<a>&a'b;</a>", "<a !malformed entity reference", "&a'"},
        {"<a>&a\nb;</a>", "<a !malformed entity reference", "&a\n"},
        {"<a>&a\rb;</a>", "<a !malformed entity reference", "&a\r"},
        {"<a>&a#1;</a>", "<a !malformed entity reference", "&a#"},
        {"<a>&" + longest + "n;</a>", "<a !malformed entity reference", "&" + longest},
        {"<a x='&amp' y='2'/>", "<a !malformed entity reference", "&amp'"},
    };
    for (const Entity& c : cases) {
        const std::string input = decl + c.body;
        SCOPED_TRACE(input);
        readBothWays(input, [&](ixmlstream& reader, const std::string& nodes) {
            EXPECT_EQ(nodes, "doc(,) " + c.nodes);
            if (nodes.find(" !") == std::string::npos)
                return;
            EXPECT_EQ(reader.cutShort(), c.broken.empty());
            if (!c.broken.empty()) {
                EXPECT_EQ(reader.failedAt(), std::int64_t(input.find(c.broken, decl.size())));
            }
        });
    }
}

TEST(XmlReader, FailureTexts)
{
    const Case cases[] = {
        {decl + "<a></b>", "doc(,) <a !end tag does not match start tag"},
        {decl + "</a>", "doc(,) !to many end tags"},
        {decl + "<a", "doc(,) !malformed attribute"},
        {decl + "<a><bc", "doc(,) <a !malformed attribute"},
        {decl + "<", "doc(,) !malformed attribute"},
        {decl + "<a\"", "doc(,) !malformed tag name"},
        {decl + "<!DOCTYPE a>", "doc(,) !we do not support DTD at the moment"},
        {decl + "<!", "doc(,) !we do not support DTD at the moment"},
        {decl + "<a>", "doc(,) <a !unexpected end of file"},
        {decl + "<a></a", "doc(,) <a !malformed end tag"},
        {decl + "<a></a x>", "doc(,) <a !malformed end tag"},
        {decl + "<a/x>", "doc(,) <a !malformed single tag"},
        {decl + "<a/", "doc(,) <a !malformed single tag"},
        {decl + "<a x>", "doc(,) <a !malformed attribute"},
        {decl + "<a x=1>", "doc(,) <a !malformed attribute"},
        {decl + "<a><![CDAT[x]]></a>", "doc(,) <a !malformed CDATA"},
        {decl + "<a><![CDA", "doc(,) <a !malformed CDATA"},
        {decl + "<a><![CDATA[x]]", "doc(,) <a cd[x] !unexpected end of file"},
        {decl + "<a><?pi x?", "doc(,) <a ?pi[x] !unexpected end of file"},
        {decl + "<?pi x", "doc(,) ?pi[x] !unexpected end of file"},
        {decl + "<![CDATA[x]", "doc(,) cd[x] !unexpected end of file"},
        {decl + "<!-- a--b -->", "doc(,) !malformed comment"},
        {decl + "<!-x-->", "doc(,) !malformed comment"},
        {decl + "<!-- x", "doc(,) !malformed comment"},
        {decl + "<!-- x -", "doc(,) !malformed comment"},
        {decl + "<!-- x --", "doc(,) !malformed comment"},
        {decl + "<a x='1", "doc(,) <a @x=1 !malformed attribute"},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(XmlReader, UnusableAfterFailure)
{
    std::istringstream in(decl + "<a></b><a/>");
    ixmlstream reader(in);
    delete reader.read();
    delete reader.read();
    EXPECT_THROW(reader.read(), failure);
    for (int i = 0; i < 2; ++i) {
        try {
            delete reader.read();
            FAIL() << "read after a failure must throw";
        } catch (const failure& f) {
            EXPECT_STREQ(f.what(), "XML parse error: internal error");
        }
    }
}

TEST(XmlReader, NullAfterEndOfDocument)
{
    std::istringstream in(decl);
    ixmlstream reader(in);
    delete reader.read();
    std::unique_ptr<node> end(reader.read());
    ASSERT_TRUE(end);
    EXPECT_EQ(end->type(), code::enddocument);
    EXPECT_EQ(reader.read(), nullptr);
    EXPECT_EQ(reader.read(), nullptr);
}

// One reader reads documents one after the other: whatever the document before left behind
// (a look-ahead, open elements, input taken but not yet read, a failure, its end), after a
// reset the next one reads as it would with a new reader, and the settings stay.
TEST(XmlReader, ResetStartsOverOnTheNextDocument)
{
    struct Before {
        std::string document;
        int nodesTaken;
        bool peeked;
    };
    const Before cases[] = {
        {"", 0, false},
        {decl + "<a x='1'><b>text</b>", 2, false},
        {decl + "<a><b>text</b>", 3, true},
        {decl + "<a></b><c/>", 3, false},
        {decl + "<a/>", 4, false},
    };
    const std::string next = decl + "<n  y='2'>  two   words </n>";
    for (const Before& c : cases) {
        std::istringstream input(c.document);
        ixmlstream reader(input);
        reader.normalizeWhitespace = false;
        try {
            for (int i = 0; i < c.nodesTaken; ++i)
                delete reader.get();
            if (c.peeked)
                reader.peek();
        } catch (const failure&) {}
        input.clear();
        input.str(next);
        reader.reset();
        std::string nodes;
        while (std::unique_ptr<node> n{reader.get()})
            nodes += (nodes.empty() ? "" : " ") + describe(*n);
        EXPECT_EQ(nodes, "doc(,) <n @y=2 t[two   words ] / $") << "before: " << c.document;
    }
}

TEST(XmlReader, PositionCountsOnlyWhatWasRead)
{
    std::istringstream in(decl + "<a>x</a>");
    ixmlstream reader(in);
    EXPECT_EQ(reader.position(), 0);
    delete reader.read();
    EXPECT_EQ(reader.position(), static_cast<std::streamoff>(decl.size()));
    delete reader.read(); // <a
    EXPECT_EQ(reader.position(), static_cast<std::streamoff>(decl.size() + 2));
}

// A failure where the input runs out is a document cut short only while everything read
// was sound, wherever the end came: in a name, an attribute, a tag, a comment, an instruction
// or CDATA. A construct that ran on to the end past what ends it, taking in markup, broke the
// document where it began. Other failures say where the node they are about began.
TEST(XmlReader, AFailureTellsACutFromABreakAndWhereTheBreakBegan)
{
    struct Failing {
        std::string body; // after the declaration
        bool cutShort;
        std::string broken; // the text at which the broken construct begins
    };
    const Failing cases[] = {
        {"<a>x y", true, ""},
        {"<a><b x='1' y=", true, ""},
        {"<a><b x='1", true, ""},
        {"<a>x &am", true, ""},
        {"<a>x &#6", true, ""},
        {"<a></a", true, ""},
        {"<", true, ""},
        {"<a><bc", true, ""},
        {"<a><bc\x80/></a>", false, "<bc"},
        {"<a><bc\"", false, "<bc"},
        {"<a><b x='1' yz", true, ""},
        {"<a><b x='1' yz!", false, "yz"},
        {"<a>x & y</a>\n<b>z</b>", false, "& y"},
        {"<a>x <!-- y --", true, ""},
        {"<a>x <!-- y", true, ""},
        {"<a>x <!-- y</a>", false, "<!--"},
        {"<a><![CDATA[ y", true, ""},
        {"<a><![CDATA[ y</a>", false, "<![CDATA["},
        {"<a><?pi y", true, ""},
        {"<?pi y", true, ""},
        {"<a><?pi y</a>", false, "<?pi"},
        {"<a><b x='1></b></a>", false, "x='1"},
        {"<a></b>", false, "</b>"},
        {"<a><b x></a>", false, "x>"},
        {"<a>x <!-- a--b --></a>", false, "<!--"},
    };
    for (const Failing& c : cases) {
        const std::string input = decl + c.body;
        SCOPED_TRACE(input);
        readBothWays(input, [&](ixmlstream& reader, const std::string& nodes) {
            EXPECT_NE(nodes.find(" !"), std::string::npos) << "it fails";
            EXPECT_EQ(reader.cutShort(), c.cutShort);
            if (c.cutShort)
                EXPECT_EQ(reader.offset(), std::int64_t(input.size()));
            else
                EXPECT_EQ(reader.failedAt(), std::int64_t(input.find(c.broken, decl.size())));
        });
    }
}

TEST(XmlReader, LongContentCrossesBufferBoundaries)
{
    // Larger than the reader's chunk, with names and texts split across chunks.
    std::string big(200000, 'x');
    std::string name(70000, 'n');
    std::istringstream in(decl + "<" + name + " v='" + big + "'>" + big + "</" + name + ">");
    ixmlstream reader(in);
    EXPECT_EQ(readAll(reader), "doc(,) <" + name + " @v=" + big + " t[" + big + "] / $");
}

TEST(XmlReader, RoundTripThroughTheWriter)
{
    const std::string nasty = "a&b<c>d\"e'f \x80\xFF";
    for (bool compact : {false, true}) {
        std::ostringstream out;
        oxmlstream w(out, compact);
        w.writeDeclaration(document())
            .writeStartTag(tag("zdat"))
            .writeAttribute(attribute("version", "1"))
            .writeStartTag(tag("row"))
            .writeAttribute(attribute("dtime", "0000012.345678"))
            .writeAttribute(attribute("q", nasty))
            .writeText(text("17 3.5 true"))
            .writeEndTag()
            .writeStartTag(tag("t"))
            .writeText(text(nasty))
            .writeEndTag()
            .writeComment(comment(" note "))
            .writeCData(cdata("<raw>"))
            .writeInstruction(instruction("pi", "data"))
            .writeStartTag(tag("empty"))
            .writeEndTag()
            .writeEndTag()
            .writeEndDocument();
        std::istringstream in(out.str());
        ixmlstream reader(in);
        EXPECT_EQ(readAll(reader), "doc(,) <zdat @version=1 <row @dtime=0000012.345678 @q=" + nasty +
                                       " t[17 3.5 true] / <t t[" + nasty +
                                       "] / c[ note ] cd[<raw>] ?pi[data] <empty / / $")
            << out.str();
    }
}
