/*
 * Tests the pull side of ixmlstream: matching the next node with expect and expectTag, reading
 * attributes, text and tag names, skipping an element's content, hiding comments, and handing
 * nodes over with peek and get. Each test builds a document in memory through the fixture, which
 * leaves the reader just past the declaration. A failed match leaves the look-ahead in place, so
 * the tests probe with wrong guesses before taking the right one.
 */
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "movra/xml/attributemap.h"
#include "movra/xml/ixmlstream.h"
#include "movra/xml/node.h"
#include "reader_support.h"

using namespace movra::xml;

namespace {

// A reader over an in-memory document, positioned after its declaration.
class Pull : public ::testing::Test {
protected:
    // Prefixes the declaration, builds a fresh reader and consumes the document node, so each test
    // starts at the first node of the body; a failing ASSERT here only leaves open, not the
    // calling test.
    void open(const std::string& body)
    {
        input.str("<?xml version=\"1.0\"?>" + body);
        reader = std::make_unique<ixmlstream>(input);
        ASSERT_TRUE(reader->expect(document()));
    }
    std::istringstream input;
    std::unique_ptr<ixmlstream> reader;
};

} // namespace

TEST_F(Pull, ExpectConsumesOnlyAMatch)
{
    open("<a x='1'><b/></a>");
    // Neither a wrong tag name nor a wrong node kind consumes anything, as the following peek
    // still shows `<a`.
    EXPECT_FALSE(reader->expectTag("b"));
    EXPECT_FALSE(reader->expect(endtag()));
    ASSERT_NE(reader->peek(), nullptr);
    EXPECT_EQ(describe(*reader->peek()), "<a");
    EXPECT_TRUE(reader->expectTag("a"));
    // An attribute matches only with the same name and value: x='2' fails and leaves x='1' to be
    // taken.
    EXPECT_FALSE(reader->expect(attribute("x", "2")));
    EXPECT_TRUE(reader->expect(attribute("x", "1")));
    EXPECT_TRUE(reader->expectTag("b"));
    // A self-closing `<b/>` yields a tag node and then its own end tag, so two end tags follow
    // here.
    EXPECT_TRUE(reader->expect(endtag()));
    EXPECT_TRUE(reader->expect(endtag()));
    EXPECT_TRUE(reader->expect(enddocument()));
    // Past the end of the document both peek and get give null.
    EXPECT_EQ(reader->peek(), nullptr);
    EXPECT_EQ(reader->get(), nullptr);
}

TEST_F(Pull, ExpectTagWithAttributes)
{
    open("<row dtime='0000001.000000' n='1'>1 2</row><other k='v'/>");
    attributemap attrs;
    attrs.names = {"stale"};
    attrs.values["stale"] = "1";
    // On a miss the map keeps its stale entry, checked on the next line.
    EXPECT_FALSE(reader->expectTag("other", attrs));
    EXPECT_EQ(attrs.names.size(), 1u); // untouched when the tag is not next
    ASSERT_TRUE(reader->expectTag("row", attrs));
    // Names keep document order, and the stale entry is gone after the match.
    EXPECT_EQ(attrs.names, (std::vector<std::string>{"dtime", "n"}));
    EXPECT_EQ(attrs.values.size(), 2u);
    EXPECT_EQ(attrs.values["dtime"], "0000001.000000");
    std::string content;
    EXPECT_TRUE(reader->readText(content));
    EXPECT_EQ(content, "1 2");
    // With the end tag next, readText returns false and still empties the string.
    EXPECT_FALSE(reader->readText(content)); // the end tag is next
    EXPECT_EQ(content, "");
    EXPECT_TRUE(reader->expect(endtag()));
}

TEST_F(Pull, ReadAttributesKeepsFirstPlaceOfARepeatedName)
{
    open("<a x=\"1\" y=\"2\" x=\"3\">t</a>");
    ASSERT_TRUE(reader->expectTag("a"));
    attributemap attrs;
    // With clearing on, the repeated x keeps its first place but takes the later value 3.
    EXPECT_TRUE(reader->readAttributes(attrs, true));
    EXPECT_EQ(attrs.names, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(attrs.values["x"], "3");
    EXPECT_EQ(attrs.values["y"], "2");
    EXPECT_EQ(describe(*reader->peek()), "t[t]"); // the first other node stays
}

TEST_F(Pull, ReadAttributesWithoutClearingMerges)
{
    open("<a y=\"new\" z=\"3\"/>");
    ASSERT_TRUE(reader->expectTag("a"));
    attributemap attrs;
    attrs.names = {"w", "y"};
    attrs.values = {{"w", "0"}, {"y", "old"}};
    // Without clearing, w and y keep their places, z is appended and y's value is overwritten.
    EXPECT_TRUE(reader->readAttributes(attrs, false));
    EXPECT_EQ(attrs.names, (std::vector<std::string>{"w", "y", "z"}));
    EXPECT_EQ(attrs.values["y"], "new");
}

TEST_F(Pull, ReadTag)
{
    open("text<a/>");
    std::string name = "junk";
    // A text node is next, so readTag fails and clears the name; drop then discards that text.
    EXPECT_FALSE(reader->readTag(name));
    EXPECT_EQ(name, "");
    reader->drop();
    EXPECT_TRUE(reader->readTag(name));
    EXPECT_EQ(name, "a");
}

TEST_F(Pull, SkipContentStopsAtTheMatchingEndTag)
{
    open("<a><b x='1'/>t<c><!--n--><![CDATA[d]]></c></a><z/>");
    ASSERT_TRUE(reader->expectTag("a"));
    // Nested tags, text, a comment and CDATA are passed over; a's own end tag stays unread.
    EXPECT_TRUE(reader->skipContent());
    ASSERT_NE(reader->peek(), nullptr);
    EXPECT_EQ(reader->peek()->type(), code::endtag);
    EXPECT_TRUE(reader->expect(endtag()));
    EXPECT_TRUE(reader->expectTag("z"));
}

TEST_F(Pull, SkipContentAtTheEndOfInput)
{
    open("<a/>");
    ASSERT_TRUE(reader->expectTag("a"));
    ASSERT_TRUE(reader->expect(endtag()));
    // Only the end of the document is left, so there is no content to skip.
    EXPECT_FALSE(reader->skipContent()); // only the end of the document is left
}

TEST_F(Pull, SkipContentPassesAFailureOn)
{
    open("<a><b>");
    ASSERT_TRUE(reader->expectTag("a"));
    try {
        // The parse failure from the unclosed elements escapes skipContent unchanged.
        reader->skipContent();
        FAIL() << "an unfinished element must fail";
    } catch (const failure& f) {
        EXPECT_STREQ(f.what(), "XML parse error: unexpected end of file");
    }
}

TEST_F(Pull, SkipCommentsHidesCommentsFromPeekButNotFromGet)
{
    open("<!--1--><a/><!--2--><!--3--><b/>");
    // The returned node is owned by the caller, hence the unique_ptr.
    EXPECT_EQ(describe(*std::unique_ptr<node>(reader->get())), "c[1]"); // empty look-ahead: read directly
    // From here on the comments 2 and 3 between a's end tag and `<b` are passed over.
    reader->skipComments = true;
    EXPECT_TRUE(reader->expectTag("a"));
    EXPECT_TRUE(reader->expect(endtag()));
    EXPECT_EQ(describe(*reader->peek()), "<b");
}

TEST_F(Pull, GetHandsOverTheLookAhead)
{
    open("<a/>");
    // peek keeps ownership; the next get hands over that same object.
    const node* seen = reader->peek();
    std::unique_ptr<node> got(reader->get());
    EXPECT_EQ(got.get(), seen);
    EXPECT_EQ(describe(*std::unique_ptr<node>(reader->get())), "/");
}
