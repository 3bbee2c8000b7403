/*
 * Tests for the movra::xml node kinds: the type code each reports, the equal() comparison over
 * pointers including null, clone() making an independent copy, and the failure exception keeping
 * its message.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "movra/xml/equal.h"
#include "movra/xml/failure.h"
#include "movra/xml/node.h"

using namespace movra::xml;

TEST(XmlNode, TypeCodes)
{
    // The first seven codes match the DOM node type numbers; endtag and enddocument use 20 and 21.
    EXPECT_EQ(tag("a").type(), 1);
    EXPECT_EQ(attribute("a", "b").type(), 2);
    EXPECT_EQ(text("a").type(), 3);
    EXPECT_EQ(cdata("a").type(), 4);
    EXPECT_EQ(instruction("a", "b").type(), 7);
    EXPECT_EQ(comment("a").type(), 8);
    EXPECT_EQ(document().type(), 9);
    EXPECT_EQ(endtag().type(), 20);
    EXPECT_EQ(enddocument().type(), 21);
}

TEST(XmlNode, EqualityTable)
{
    const tag a("a"), upperA("A"), empty("");
    const text oneBlank("a b"), twoBlanks("a  b");
    const document d1, d2("latin1", "yes");
    const endtag e;
    const enddocument ed;
    const attribute x1("x", "1"), x2("x", "2"), y1("y", "1");
    const instruction p1("t", "d"), p2("t", "e");
    const comment c1("n"), c2("n");
    const cdata cd("a");
    const text t("a");
    struct Case {
        const node* a;
        const node* b;
        // equal() treats two nulls as equal and null against any node as unequal. It compares kind
        // before content, so cdata and text with the same string differ. Names and texts compare
        // exactly, case and spaces included. Documents compare equal despite different encoding
        // and standalone.
        bool equal;
    } cases[] = {
        {nullptr, nullptr, true},
        {nullptr, &e, false},
        {&empty, nullptr, false},
        {&d1, &d2, true},
        {&e, &ed, false},
        {&e, &e, true},
        {&oneBlank, &twoBlanks, false},
        {&a, &upperA, false},
        {&a, &a, true},
        {&x1, &x2, false},
        {&x1, &y1, false},
        {&x1, &x1, true},
        {&p1, &p2, false},
        {&c1, &c2, true},
        {&cd, &t, false}, // same string, different kind
    };
    // Each pair is checked in both orders, so equal() must be symmetric; the message shows type
    // codes, with 0 for null.
    for (const Case& c : cases) {
        EXPECT_EQ(equal(c.a, c.b), c.equal) << (c.a ? c.a->type() : 0) << " vs " << (c.b ? c.b->type() : 0);
        EXPECT_EQ(equal(c.b, c.a), c.equal);
    }
}

TEST(XmlNode, CloneOutlivesOriginal)
{
    std::unique_ptr<node> copy;
    {
        // The value holds non-ASCII bytes, so it is built with an explicit length of 8.
        attribute original("name", std::string("\x80\xff value", 8));
        // clone() returns a raw pointer whose ownership copy takes.
        copy.reset(original.clone());
        EXPECT_TRUE(equal(copy.get(), &original));
    }
    // The copy still matches a fresh attribute after the original is gone, so it does not depend
    // on the original's lifetime.
    EXPECT_TRUE(equal(copy.get(), std::make_unique<attribute>("name", std::string("\x80\xff value", 8)).get()));
    std::unique_ptr<node> doc(document("utf-8", "no").clone());
    // equal() ignores a document's encoding and standalone, so the cloned fields are checked
    // directly.
    EXPECT_EQ(static_cast<document*>(doc.get())->encoding, "utf-8");
    EXPECT_EQ(static_cast<document*>(doc.get())->standalone, "no");
}

TEST(XmlNode, FailureCarriesItsMessage)
{
    const failure f("XML parse error: malformed attribute");
    // A copy-constructed failure must return the same text as the original.
    const failure copy(f);
    EXPECT_STREQ(f.what(), "XML parse error: malformed attribute");
    EXPECT_STREQ(copy.what(), "XML parse error: malformed attribute");
}
