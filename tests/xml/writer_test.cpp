/*
 * Tests of oxmlstream output in its layouts: indented, with two spaces per level and a line end
 * after each piece, and compact, with no added whitespace, plus the inlineText setting that keeps
 * text on its tag's line. One worked example is written in all four combinations and again through
 * the virtual write of the base stream, then the escaping rules and edge cases of the layout are
 * checked one call sequence at a time. The last test has an application node write itself through
 * that same base stream.
 */
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "movra/xml/node.h"
#include "movra/xml/oxmlstream.h"
#include "movra/xml/writable.h"

using namespace movra::xml;

namespace {

// The calls of the worked example: declaration, a with an attribute, b with text,
// an empty c, a comment, and the end of the document.
std::string workedExample(bool compact, bool inlineText)
{
    std::ostringstream out;
    oxmlstream w(out, compact);
    w.inlineText = inlineText;
    w.writeDeclaration(document())
        .writeStartTag(tag("a"))
        .writeAttribute(attribute("x", "1 < 2"))
        .writeStartTag(tag("b"))
        .writeText(text("t"))
        .writeEndTag()
        .writeStartTag(tag("c"))
        .writeEndTag()
        .writeComment(comment(" n "))
        .writeEndTag()
        .writeEndDocument();
    return out.str();
}

// Runs the given calls on a fresh writer and returns what they produced, so each case can be one
// expression.
template <typename Calls>
std::string written(bool compact, Calls calls)
{
    std::ostringstream out;
    oxmlstream w(out, compact);
    calls(w);
    return out.str();
}

} // namespace

TEST(XmlWriter, WorkedExampleInEachLayout)
{
    // Indented without inlineText, b's text goes on a line of its own one level deeper than b.
    EXPECT_EQ(workedExample(false, false), "<?xml version=\"1.0\"?>\n"
                                           "<a x=\"1 &lt; 2\">\n"
                                           "  <b>\n"
                                           "    t\n"
                                           "  </b>\n"
                                           "  <c/>\n"
                                           "  <!-- n -->\n"
                                           "</a>\n");
    EXPECT_EQ(workedExample(false, true), "<?xml version=\"1.0\"?>\n"
                                          "<a x=\"1 &lt; 2\">\n"
                                          "  <b>t</b>\n"
                                          "  <c/>\n"
                                          "  <!-- n -->\n"
                                          "</a>\n");
    // compact ignores inlineText: both settings give the same string.
    const std::string compact = "<?xml version=\"1.0\"?><a x=\"1 &lt; 2\"><b>t</b><c/><!-- n --></a>";
    EXPECT_EQ(workedExample(true, false), compact);
    EXPECT_EQ(workedExample(true, true), compact);
}

TEST(XmlWriter, InlineTextStartsOff)
{
    std::ostringstream out;
    EXPECT_FALSE(oxmlstream(out, false).inlineText);
}

TEST(XmlWriter, WriteDispatchesOnTypeCode)
{
    // The same document through the virtual write, as the data-point tree uses it.
    const document d;
    const tag a("a"), b("b"), c("c");
    const attribute x("x", "1 < 2");
    const text t("t");
    const comment n(" n ");
    const endtag e;
    const enddocument ed;
    // The single end tag object e is written three times; the null entry adds nothing, as the
    // equal output shows.
    const node* nodes[] = {&d, &a, &x, &b, &t, &e, &c, &e, &n, &e, nullptr, &ed};
    std::ostringstream out;
    oxmlstream w(out, false);
    // Writing through the base class makes write choose the output by each node's type code.
    oxmlbasestream& base = w;
    for (const node* p : nodes)
        base.write(p);
    EXPECT_EQ(out.str(), workedExample(false, false));
}

TEST(XmlWriter, Escaping)
{
    // Control bytes that XML cannot carry become "?"; tab, line feed, carriage return and
    // bytes above 127 pass.
    const std::string raw = std::string("&<>\"'\x01\x1b\x80\xff\t\n\r") + '\0';
    // In text `&`, `<` and `>` are escaped but both quotes pass; \x01, \x1b and the NUL each
    // become "?".
    EXPECT_EQ(written(true, [&](oxmlstream& w) { w.writeText(text(raw)); }), "&amp;&lt;&gt;\"'??\x80\xff\t\n\r?");
    // Inside an attribute value the double quote is escaped too, the single quote is not.
    EXPECT_EQ(written(true, [&](oxmlstream& w) { w.writeStartTag(tag("x")).writeAttribute(attribute("v", raw)); }),
              "<x v=\"&amp;&lt;&gt;&quot;'??\x80\xff\t\n\r?\"");
    EXPECT_EQ(
        written(
            true,
            [](oxmlstream& w) {
                w.writeComment(comment("a\x02")).writeCData(cdata("\x1f")).writeInstruction(instruction("p", "\x0b"));
            }),
        "<!--a?--><![CDATA[?]]><?p ?\?>");
    // Names, comments, CDATA and instructions are not escaped.
    EXPECT_EQ(
        written(true,
                [](oxmlstream& w) {
                    w.writeComment(comment("<&>")).writeCData(cdata("<&>")).writeInstruction(instruction("p", "<&>"));
                }),
        "<!--<&>--><![CDATA[<&>]]><?p <&>?>");
}

TEST(XmlWriter, LayoutCases)
{
    struct Case {
        const char* what;
        bool compact;
        std::string output;
        const char* expected;
    };
    // A start tag directly followed by its end tag becomes `<x/>`; an empty text in between
    // prevents that and, indented, leaves a line holding only indentation.
    const Case cases[] = {
        {"empty element", false, written(false, [](oxmlstream& w) { w.writeStartTag(tag("x")).writeEndTag(); }),
         "<x/>\n"},
        {"empty element compact", true, written(true, [](oxmlstream& w) { w.writeStartTag(tag("x")).writeEndTag(); }),
         "<x/>"},
        {"empty text compact", true,
         written(true, [](oxmlstream& w) { w.writeStartTag(tag("x")).writeText(text("")).writeEndTag(); }), "<x></x>"},
        {"empty text indented", false,
         written(false, [](oxmlstream& w) { w.writeStartTag(tag("x")).writeText(text("")).writeEndTag(); }),
         "<x>\n  \n</x>\n"},
        {"declaration then end", false,
         written(false, [](oxmlstream& w) { w.writeDeclaration(document("latin1", "yes")).writeEndDocument(); }),
         "<?xml version=\"1.0\"?>\n"},
        {"declaration then end compact", true,
         written(true, [](oxmlstream& w) { w.writeDeclaration(document()).writeEndDocument(); }),
         "<?xml version=\"1.0\"?>"},
        {"empty root", false,
         written(false,
                 [](oxmlstream& w) {
                     // The declaration shows only the version, even for a document given an
                     // encoding and standalone value as in the case above.
                     w.writeDeclaration(document()).writeStartTag(tag("root")).writeEndTag().writeEndDocument();
                 }),
         "<?xml version=\"1.0\"?>\n<root/>\n"},
        {"comment first in element", false,
         written(false, [](oxmlstream& w) { w.writeStartTag(tag("a")).writeComment(comment("c")).writeEndTag(); }),
         "<a>\n  <!--c-->\n</a>\n"},
        {"cdata first in element", false,
         written(false, [](oxmlstream& w) { w.writeStartTag(tag("a")).writeCData(cdata("d")).writeEndTag(); }),
         "<a>\n  <![CDATA[d]]>\n</a>\n"},
        {"instruction first in element, empty data", false,
         written(false,
                 [](oxmlstream& w) { w.writeStartTag(tag("a")).writeInstruction(instruction("t", "")).writeEndTag(); }),
         "<a>\n  <?t?>\n</a>\n"},
        {"three levels deep", false,
         written(false,
                 [](oxmlstream& w) {
                     // Five levels open and two close; the three still open are never closed, so
                     // output stops after `</d>`.
                     w.writeStartTag(tag("a")).writeStartTag(tag("b")).writeStartTag(tag("c"));
                     w.writeStartTag(tag("d")).writeStartTag(tag("e")).writeEndTag().writeEndTag();
                 }),
         "<a>\n  <b>\n    <c>\n      <d>\n        <e/>\n      </d>\n"},
        {"texts in a row join", false,
         written(false, [](oxmlstream& w) { w.writeStartTag(tag("a")).writeText(text("1")).writeText(text("2")); }),
         "<a>\n  12"},
        {"compact text without inline", true,
         written(true,
                 [](oxmlstream& w) {
                     // In compact layout text sits directly between the tags even without
                     // inlineText.
                     w.writeStartTag(tag("a")).writeText(text("1")).writeStartTag(tag("b")).writeEndTag().writeEndTag();
                 }),
         "<a>1<b/></a>"},
        {"end tag with nothing open", false,
         written(false, [](oxmlstream& w) { w.writeEndTag().writeStartTag(tag("a")).writeEndTag().writeEndTag(); }),
         "<a/>\n"},
        {"end tag with nothing open, compact", true, written(true, [](oxmlstream& w) { w.writeEndTag(); }), ""},
        {"destructor closes nothing", false,
         written(false, [](oxmlstream& w) { w.writeDeclaration(document()).writeStartTag(tag("a")); }),
         "<?xml version=\"1.0\"?>\n<a"},
    };
    // Each output was produced while the array was built; this loop only compares.
    for (const Case& c : cases)
        EXPECT_EQ(c.output, c.expected) << c.what;
}

TEST(XmlWriter, LayoutMayChangeBetweenCalls)
{
    std::ostringstream out;
    oxmlstream w(out, false);
    w.writeDeclaration(document()).writeStartTag(tag("zdat"));
    // The layout is read at each call: zdat's start tag, written indented, is finished without a
    // line end once compact is on.
    w.compact = true;
    w.writeStartTag(tag("row")).writeText(text("1 2")).writeEndTag();
    EXPECT_EQ(out.str(), "<?xml version=\"1.0\"?>\n<zdat><row>1 2</row>");
}

namespace {
// An application node that writes itself as a tag and an end tag through the base stream.
class selfWriting : public writable {
public:
    selfWriting* clone() const override { return new selfWriting(*this); }
    void write(oxmlbasestream& out) const override
    {
        const tag t("self");
        out.write(&t);
        const endtag e;
        out.write(&e);
    }
};
} // namespace

TEST(XmlWriter, ApplicationNodeWritesItself)
{
    std::ostringstream out;
    oxmlstream w(out, true);
    const selfWriting n;
    // The writable base reports type code 22.
    EXPECT_EQ(n.type(), 22);
    // The writer hands the node to its own write, whose tag and end tag come out as `<self/>`.
    w.write(&n);
    EXPECT_EQ(out.str(), "<self/>");
}
