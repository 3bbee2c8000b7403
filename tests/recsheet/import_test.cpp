#include "import_support.h"
#include "zdat_writer.h"

#include "recsheet/core/Texts.h"

#include "movra/xml/failure.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cstdint>
#include <map>
#include <type_traits>

namespace {

using Rows = std::vector<std::string>;

const std::string declaration = "<?xml version=\"1.0\"?>";

// A recording of three data points in the form the server delivers: its structure, two
// log files (the second recording one item only) and the summary.
std::string serverDocument(bool compact = true, bool crlf = false)
{
    ZdatWriter w(compact);
    w.measurement("2024-03-05T10:30:12.250000")
        .structure()
        .folder("$DEVICE")
        .data("$NAME", 0x11, 0, 16, "Pump 7")
        .data("$U", 0x51, 5, 1, "230.5")
        .data("$I", 0x52, 6, 2, "1.25 -0.5")
        .end()
        .end()
        .samples({":$DEVICE:$U", ":$DEVICE:$I"})
        .row(ZdatWriter::dtime(0, 12), "230.5 1.25 -0.5")
        .row(ZdatWriter::dtime(1, 20), "nan inf -inf")
        .end()
        .samples({":$DEVICE:$I"})
        .row(ZdatWriter::dtime(1800, 4), "2 3")
        .end()
        .summary();
    return w.document(crlf);
}

struct ZdatImport : ImportFixture, testing::Test {};

TEST_F(ZdatImport, ServerDocumentFillsTheSession)
{
    import(serverDocument());
    EXPECT_EQ(session().localTime, "2024-03-05T10:30:12.250000");
    EXPECT_EQ(rowTexts(),
              (Rows{"0000000.000012:230.5 1.25 -0.5", "0000001.000020:nan inf -inf", "0001800.000004:2 3"}));

    DpDescription* u = session().dpByPath.at(":$DEVICE:$U");
    DpDescription* i = session().dpByPath.at(":$DEVICE:$I");
    // The array's two elements are two words, both the array's value.
    const DpEntryVector& first = session().rows.begin()->second;
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].first, u);
    EXPECT_EQ(first[1].first, i);
    // The second log file names its own columns only.
    const DpEntryVector& last = session().rows.rbegin()->second;
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].first, i);
    EXPECT_EQ(valuesOf(":$DEVICE:$U"), 2);
    EXPECT_EQ(valuesOf(":$DEVICE:$I"), 3);
    EXPECT_EQ(session().valueCount.size(), 2u);

    const std::string file = dir / "doc.zdat";
    EXPECT_EQ(t.log.lines, (Rows{"Importing data from " + file, "Susessfully imported 3 data rows from " + file}));
}

TEST_F(ZdatImport, WindowsLineEndsReadAsBareLineFeeds)
{
    import(serverDocument(false, true));
    ImportFixture lf;
    lf.import(serverDocument());
    EXPECT_EQ(rowTexts(), lf.rowTexts());
    std::vector<std::string> values, lfValues;
    for (const auto& d : session().dpList)
        values.push_back(d.value);
    for (const auto& d : lf.session().dpList)
        lfValues.push_back(d.value);
    EXPECT_EQ(values, (Rows{"Pump 7", "230.5", "1.25 -0.5"}));
    EXPECT_EQ(values, lfValues);
    EXPECT_EQ(session().localTime, lf.session().localTime);
}

// Start values and the texts of a row keep every byte, in the compact layout of the download
// and in an indented one (with Windows line ends too), where the line break and indentation
// around a start value are the layout's.
TEST(ZdatTexts, StartValuesAndRowTextsKeepTheirBytes)
{
    const std::vector<std::string> texts = {"x  y", "a\tb", "trail ", "two\nlines", "plain"};
    const struct {
        const char* name;
        bool compact, crlf;
    } layouts[] = {{"compact", true, false}, {"indented", false, false}, {"indented with CR LF", false, true}};
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        ZdatWriter w(layout.compact);
        w.structure().folder("$DEVICE");
        std::vector<std::string> paths;
        std::string row;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            w.data("T" + std::to_string(i), 0x11, 3, 16, texts[i]);
            paths.push_back(":$DEVICE:T" + std::to_string(i));
            row += (i > 0 ? " \"" : "\"") + texts[i] + "\"";
        }
        w.end().end().samples(paths).row(ZdatWriter::dtime(0), row).end();
        ImportFixture f;
        f.import(w.document(layout.crlf));
        // Saving with Windows line ends puts a return before the line feed inside a text too.
        std::vector<std::string> expected = texts;
        if (layout.crlf)
            expected[3] = "two\r\nlines";
        std::vector<std::string> startValues;
        for (const DpDescription& d : f.session().dpList)
            startValues.push_back(d.value);
        EXPECT_EQ(startValues, expected);
        std::vector<std::string> rowValues;
        for (const DpEntry& e : f.session().rows.front().second)
            rowValues.emplace_back(e.second);
        EXPECT_EQ(rowValues, expected);
    }
}

struct Shape {
    const char* name;
    std::string document;
    Rows rows;
};

// Documents that the importer accepts although the server does not write them so.
TEST(ZdatShapes, AcceptedDocumentsAndTheRowsTheyGive)
{
    const auto zdat = [](const std::string& body) { return declaration + "<zdat>" + body + "</zdat>"; };
    const Shape shapes[] = {
        {"empty root", declaration + "<zdat/>", {}},
        {"other version",
         declaration + "<zdat version=\"9\"><samples><value path=\"a\"/><row dtime=\"1\">x</row></samples></zdat>",
         {"1:x"}},
        {"rows sort by dtime text, equal keys in document order, no dtime first",
         zdat("<samples><value path=\"a\"/><row dtime=\"0000002.000000\">3</row><row dtime=\"0000001.000000\">1</row>"
              "<row dtime=\"0000002.000000\">4</row><row>0</row><row dtime=\"0000001.000000\">2</row></samples>"),
         {":0", "0000001.000000:1", "0000001.000000:2", "0000002.000000:3", "0000002.000000:4"}},
        {"empty rows",
         zdat("<samples><value path=\"a\"/><row dtime=\"1\"/><row dtime=\"2\"></row></samples>"),
         {"1:", "2:"}},
        {"fewer words than columns, runs of white space",
         zdat("<samples><value path=\"a\"/><value path=\"b\"/><value path=\"c\"/><value path=\"d\"/>"
              "<row dtime=\"1\">  1 \t\n 2\n\n3  </row></samples>"),
         {"1:1 2 3"}},
        {"comments anywhere",
         zdat("<!--a--><samples><!--b--><value path=\"a\"/><!--c--><row dtime=\"1\">x</row><!--d--></samples><!--e-->"),
         {"1:x"}},
        {"self-closing children",
         zdat("<measurement/><summary/><samples><value/><row dtime=\"1\">v</row></samples><summary></summary>"),
         {"1:v"}},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        ImportFixture f;
        f.import(s.document);
        EXPECT_EQ(f.rowTexts(), s.rows);
        EXPECT_EQ(f.t.log.lines.back(),
                  "Susessfully imported " + std::to_string(s.rows.size()) + " data rows from " + (f.dir / "doc.zdat"));
    }
}

// After the root element only what holds no data may follow: blanks, comments and processing
// instructions. Anything else, a second recording above all, would go unread: it fails with
// the byte where it begins, the rows before it read.
TEST(ZdatAfterRoot, OnlyBlanksCommentsAndInstructionsMayFollow)
{
    const std::string first = ZdatWriter().samples({":a"}).row("1", "10").row("2", "20").end().document();
    struct Case {
        const char* name;
        std::string tail;
        std::string junk; // where the error begins in tail; empty: none
    };
    const Case cases[] = {
        {"a line end", "\n", ""},
        {"blanks of every kind", " \r\n\t \n", ""},
        {"comments and an instruction", "\n<!-- copied -->\n<?app note?><!---->\n", ""},
        {"a second recording", "\n" + first, "<?xml"},
        {"a second root", "<zdat><samples/></zdat>", "<zdat"},
        {"an element after a comment", "<!-- c -->\n<extra/>", "<extra"},
        {"text", "\n\n trailing words", "trailing"},
        {"CDATA", "<![CDATA[x]]>", "<![CDATA["},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportFixture f;
        const std::string error = f.importError(first + c.tail);
        if (c.junk.empty())
            EXPECT_EQ(error, "");
        else
            EXPECT_EQ(error, importError::contentAfterRoot +
                                 texts::brokenAt(std::int64_t(first.size() + c.tail.find(c.junk))));
        EXPECT_EQ(f.rowTexts(), (Rows{"1:10", "2:20"}));
    }
}

// A column whose path no structure has described keeps its values under a description of
// its own, named by its path and shared by every column of that path; the log names the path
// once an import.
TEST_F(ZdatImport, ColumnsWithoutDescriptionGetOneEachNamedByItsPath)
{
    import(ZdatWriter()
               .samples({":a", ":b"})
               .row("1", "1 2")
               .row("2", "3")
               .end()
               .raw("<samples><value path=\"\"/><value/><row dtime=\"3\">4 5</row></samples>")
               .structure()
               .data("a", 81, 5, 1, "0")
               .end()
               .samples({":a"})
               .row("4", "6")
               .end()
               .document());
    ASSERT_EQ(session().undescribed.size(), 3u);
    for (const DpDescription& d : session().undescribed) {
        EXPECT_EQ(session().undescribedByPath.at(d.name), &d);
        EXPECT_EQ(session().pathByDp.at(const_cast<DpDescription*>(&d)), d.name);
        EXPECT_FALSE(d.isFloat() || d.isInteger() || d.isBoolean() || d.isArray()) << "its cells are texts";
    }
    EXPECT_EQ(session().undescribedByPath.at(":a")->name, ":a");
    EXPECT_EQ(session().valueCount.size(), 4u);
    EXPECT_EQ(session().valueCount.count(nullptr), 0u);
    EXPECT_EQ(session().valueCount.at(session().undescribedByPath.at(":a")), 2);
    EXPECT_EQ(session().valueCount.at(session().undescribedByPath.at(":b")), 1);
    EXPECT_EQ(session().valueCount.at(session().undescribedByPath.at("")), 2);
    // The structure that came later describes the rows after it.
    EXPECT_EQ(valuesOf(":a"), 1);
    EXPECT_EQ(session().dpByPath.at(""), nullptr);
    EXPECT_EQ(session().dpByPath.at(":b"), nullptr);
    EXPECT_EQ(session().dpByPath.at(":a"), &session().dpList.front());
    EXPECT_EQ(t.log.lines,
              (std::vector<std::string>{t.log.lines.front(), texts::noDescription(":a"), texts::noDescription(":b"),
                                        texts::noDescription(""), t.log.lines.back()}));

    // The next import says it again; its columns of the same paths are the same.
    import(ZdatWriter().samples({":b"}).row("5", "7").end().document(), "second.zdat");
    EXPECT_EQ(session().undescribed.size(), 3u);
    EXPECT_EQ(valuesOf(":b"), 2);
    EXPECT_EQ(std::count(t.log.lines.begin(), t.log.lines.end(), texts::noDescription(":b")), 2);
}

TEST_F(ZdatImport, MeasurementGivesTheLocalTimeOfTheLastOne)
{
    import(declaration + "<zdat><measurement localtime=\"first\"/><measurement localtime=\"second\"/></zdat>");
    EXPECT_EQ(session().localTime, "second");
    import(declaration + "<zdat><measurement time=\"x\"/></zdat>");
    EXPECT_EQ(session().localTime, "");
}

TEST_F(ZdatImport, DocumentsAddUpInOneSession)
{
    import(ZdatWriter()
               .measurement("one")
               .structure()
               .data("u", 81, 5, 1, "0")
               .end()
               .samples({":u"})
               .row(ZdatWriter::dtime(2), "2")
               .row(ZdatWriter::dtime(4), "4")
               .end()
               .document(),
           "a.zdat");
    import(ZdatWriter().measurement("two").samples({":u"}).row(ZdatWriter::dtime(3), "3").end().document(), "b.zdat");
    EXPECT_EQ(rowTexts(), (Rows{"0000002.000000:2", "0000003.000000:3", "0000004.000000:4"}));
    EXPECT_EQ(valuesOf(":u"), 3);
    EXPECT_EQ(session().localTime, "two");
}

// Rows are kept in dtime order across documents too: a later document's rows go behind the
// rows of the same time that came before, in their own document order, whether its import
// ends well or not.
TEST_F(ZdatImport, LaterDocumentsMergeBehindEqualTimes)
{
    const auto zdat = [](const std::string& rows) {
        return declaration + "<zdat><samples><value path=\"a\"/>" + rows + "</samples></zdat>";
    };
    import(zdat("<row dtime=\"1\">a1</row><row dtime=\"3\">a3</row><row dtime=\"3\">a3b</row>"), "a.zdat");
    import(zdat("<row dtime=\"3\">b3</row><row dtime=\"0\">b0</row><row dtime=\"2\">b2</row>"
                "<row dtime=\"3\">b3b</row>"),
           "b.zdat");
    EXPECT_EQ(rowTexts(), (Rows{"0:b0", "1:a1", "2:b2", "3:a3", "3:a3b", "3:b3", "3:b3b"}));

    EXPECT_EQ(importError(zdat("<row dtime=\"4\">c4</row><row dtime=\"1\">c1</row><row dtime=\"2\">c2<x/></row>")),
              importError::rowEndExpected);
    EXPECT_EQ(rowTexts(), (Rows{"0:b0", "1:a1", "1:c1", "2:b2", "2:c2", "3:a3", "3:a3b", "3:b3", "3:b3b", "4:c4"}));
}

// Value texts come back byte for byte whatever their length or bytes, and each keeps the
// column it had when its row was read, however many columns are named between rows.
TEST_F(ZdatImport, ValuesKeepTheirBytesAndTheirColumns)
{
    const std::string nul("n\0l", 3);
    const Rows special = {"x",
                          std::string(127, 'a'),
                          std::string(128, 'b'),
                          std::string(300, 'c'),
                          std::string(16384, 'd'),
                          "&amp;&lt;\xe9" + nul};
    std::string text;
    for (const std::string& word : special)
        text += (text.empty() ? "" : " ") + word;
    Rows words = special;
    words.back() = "&<\xe9" + nul;

    const int columns = 40;
    ZdatWriter w;
    w.structure();
    for (int c = 0; c < columns; ++c)
        w.data("c" + std::to_string(c), 81, 5, 1, "0");
    w.end().raw("<samples>");
    // Row c has the columns named before it, c + 1, and more words than that.
    for (int c = 0; c < columns; ++c) {
        text += " 1";
        words.push_back("1");
        w.raw("<value path=\":c" + std::to_string(c) + "\"/><row dtime=\"" + std::to_string(c) + "\">" + text +
              "</row>");
    }
    import(w.raw("</samples>").document());

    ASSERT_EQ(session().rows.size(), std::size_t(columns));
    for (const auto& [dtime, entries] : session().rows) {
        SCOPED_TRACE(dtime);
        ASSERT_EQ(entries.size(), std::stoul(dtime) + 1);
        std::size_t i = 0;
        for (const DpEntry& entry : entries) {
            EXPECT_EQ(entry.first, session().dpByPath.at(":c" + std::to_string(i)));
            EXPECT_EQ(entry.second, words[i]);
            ++i;
        }
    }
}

// Words beyond the last column have nowhere to go: they are dropped, and the log says so
// once for the document.
TEST_F(ZdatImport, WordsBeyondTheLastColumnAreDroppedAndReportedOnce)
{
    import(ZdatWriter()
               .samples({":a"})
               .row("1", "x y")
               .row("2", "z y w")
               .end()
               .samples({})
               .row("3", "q")
               .end()
               .document());
    EXPECT_EQ(rowTexts(), (Rows{"1:x", "2:z", "3:"}));
    EXPECT_EQ(valuesOf(":a"), 2);
    EXPECT_EQ(t.log.lines.size(), 4u);
    EXPECT_EQ(t.log.lines[2], texts::extraValuesDropped("1"));
}

// A device whose data points take every form a row gives them: a float, an integer array,
// two texts, a boolean array, a 64-bit integer and a hex item, and items without elements of
// four kinds.
std::string placementDocument(const Rows& columns, const std::string& row)
{
    ZdatWriter w;
    w.structure()
        .folder("$DEVICE")
        .data("F", 0x51, 5, 1, "0")
        .data("ARR", 0x30, 5, 3, "0 0 0")
        .data("T", 0x11, 3, 16, "")
        .data("B", 0x00, 5, 2, "true false")
        .data("T2", 0x11, 3, 16, "")
        .data("N", 0x40, 5, 1, "0")
        .data("H", 0x12, 2, 4, "0a1b2c3d")
        .data("Z", 0x30, 5, 0, "")
        .data("T0", 0x11, 3, 0, "")
        .data("H0", 0x12, 2, 0, "")
        .data("D0", 0x60, 5, 0, "")
        .end()
        .end();
    Rows paths;
    for (const std::string& column : columns)
        paths.push_back(":$DEVICE:" + column);
    return w.samples(paths).row("0000001.000000", row).end().document();
}

struct Placement {
    const char* name;
    Rows columns;
    std::string row;
    Rows values; // by column, for as many columns from the first as the row gives values
    bool undecidable = false;
};

// Each value lands in its own data point's column, rows of the server's quoted form and of
// the old unquoted form alike; rows that cannot be placed with certainty keep only the values
// before their first text column.
TEST(ZdatRowPlacement, EveryValueInItsOwnColumn)
{
    const Placement cases[] = {
        {"an array in the middle", {"F", "ARR", "N"}, "1.5 1 2 3 7", {"1.5", "1 2 3", "7"}},
        {"two arrays", {"ARR", "B"}, "1 -2 3 true false", {"1 -2 3", "true false"}},
        {"quoted text with blanks first", {"T", "F"}, R"("channel B" 2.5)", {"channel B", "2.5"}},
        {"old text with blanks first", {"T", "F"}, "channel B 2.5", {"channel B", "2.5"}},
        {"quoted text in the middle", {"F", "T", "N"}, R"(1.5 "a b c" 7)", {"1.5", "a b c", "7"}},
        {"old text in the middle", {"F", "T", "N"}, "1.5 a b c 7", {"1.5", "a b c", "7"}},
        {"quoted text last", {"F", "T"}, R"(1.5 "x y")", {"1.5", "x y"}},
        {"old text last", {"F", "T"}, "1.5 x y", {"1.5", "x y"}},
        {"quoted empty text", {"F", "T", "N"}, R"(1.5 "" 7)", {"1.5", "", "7"}},
        {"old empty text: one word short", {"F", "T", "N"}, "1.5 7", {"1.5", "", "7"}},
        {"quoted comma, quotes and backslash", {"T", "N"}, R"("a,b \"q\" c\\d" 7)", {R"(a,b "q" c\d)", "7"}},
        {"old text with quotes and a backslash inside",
         {"T", "N"},
         R"(say "hi" to a\b 7)",
         {R"(say "hi" to a\b)", "7"}},
        {"unclosed quote runs to the end", {"F", "T"}, R"(1.5 "open end)", {"1.5", "open end"}},
        {"quoted text next to an array", {"T", "ARR"}, R"("p q" 1 2 3)", {"p q", "1 2 3"}},
        {"old text next to an array", {"ARR", "T"}, "1 2 3 p q", {"1 2 3", "p q"}},
        {"two quoted texts", {"F", "T", "T2", "N"}, R"(1.5 "a b" "" 7)", {"1.5", "a b", "", "7"}},
        {"two old texts with blanks", {"F", "T", "T2", "N"}, "1.5 a b c d 7", {"1.5"}, true},
        {"a shift that puts a word into a number column", {"T", "F"}, "x y", {}, true},
        {"a shift that puts a word into a boolean array", {"T", "B"}, "x y true", {}, true},
        {"hex and an old text", {"H", "T"}, "0a1b2c3d x y", {"0a1b2c3d", "x y"}},
        {"two words short with a text", {"F", "T", "N"}, "1.5", {"1.5"}, true},
        {"short row without a text: an array cut short", {"F", "ARR", "N"}, "1.5 1 2", {"1.5", "1 2"}},
        {"extra words without a text are dropped", {"F", "N"}, "1 2 3", {"1", "2"}},
        {"an item without elements between two", {"F", "Z", "N"}, "1.5  7", {"1.5", "", "7"}},
        {"items without elements first and last", {"Z", "F", "D0"}, " 1.5 ", {"", "1.5", ""}},
        {"items without elements of every kind", {"H0", "Z", "T0", "D0", "N"}, "    7", {"", "", "", "", "7"}},
        {"nothing but items without elements", {"Z", "D0"}, " ", {"", ""}},
        {"a text without elements is no text", {"T0", "F", "N"}, " 1.5 7", {"", "1.5", "7"}},
        {"a hex item without bytes takes no word", {"F", "H0", "H"}, "1.5  0a1b2c3d", {"1.5", "", "0a1b2c3d"}},
        {"a quoted empty text is a word", {"Z", "T", "N"}, R"( "" 7)", {"", "", "7"}},
        {"an item without elements beside an old text", {"Z", "T", "N"}, " a b 7", {"", "a b", "7"}},
        {"a row that ends before an item without elements", {"F", "N", "Z"}, "1.5", {"1.5"}},
        {"an item without elements beside an array",
         {"ARR", "Z", "B"},
         "1 2 3  true false",
         {"1 2 3", "", "true false"}},
    };
    for (const Placement& c : cases) {
        SCOPED_TRACE(c.name);
        ImportFixture f;
        f.import(placementDocument(c.columns, c.row));
        ASSERT_EQ(f.session().rows.size(), 1u);
        Rows values;
        std::size_t i = 0;
        for (const DpEntry& entry : f.session().rows.front().second) {
            EXPECT_EQ(entry.first, f.session().dpByPath.at(":$DEVICE:" + c.columns[i++]));
            values.emplace_back(entry.second);
        }
        EXPECT_EQ(values, c.values);
        const bool logged = f.t.log.lines.size() == 3 && f.t.log.lines[1] == texts::rowsLeftEmpty(1, "0000001.000000");
        EXPECT_EQ(logged, c.undecidable) << f.t.log.lines[1];
    }
}

// Undecidable rows are told once a document, with their number and the first one's dtime;
// a document without a structure pairs one word with each column as it always did.
TEST_F(ZdatImport, UndecidableRowsAreCountedOnceAndStructurelessRowsPairByPosition)
{
    ZdatWriter w;
    w.structure().data("T", 0x11, 3, 16, "").data("U", 0x11, 3, 16, "").end().samples({":T", ":U"});
    w.row("1", "a b c").row("2", R"("a b" c)").row("3", "x y z").end();
    import(w.document());
    import(ZdatWriter().samples({":x", ":y"}).row("4", R"("a b" c d)").end().document(), "plain.zdat");
    EXPECT_EQ(rowTexts(), (Rows{"1:", "2:a b c", "3:", "4:a b c"}));
    EXPECT_EQ(std::count(t.log.lines.begin(), t.log.lines.end(), texts::rowsLeftEmpty(2, "1")), 1);
    EXPECT_EQ(std::count(t.log.lines.begin(), t.log.lines.end(), texts::extraValuesDropped("4")), 1);
}

struct Broken {
    const char* body; // inside <zdat>
    std::string error;
    std::size_t rowsKept;
};

TEST(ZdatErrors, EachBreakOfShapeHasItsText)
{
    const Broken cases[] = {
        {"<measurement localtime=\"t\">text</measurement>", importError::measurementEndExpected, 0},
        {"<summary><x/></summary>", importError::summaryEndExpected, 0},
        {"<samples><value path=\"a\">text</value></samples>", importError::valueEndExpected, 0},
        {"<samples><value path=\"a\"/><row dtime=\"1\">1<b/></row></samples>", importError::rowEndExpected, 1},
        {"<samples><value path=\"a\"/><row dtime=\"1\"><![CDATA[1]]></row></samples>", importError::rowEndExpected, 1},
        {"<samples><value path=\"a\"/><row dtime=\"1\">1</row>text</samples>", importError::unexpectedNodeInSamples, 1},
        {"<samples><cell/></samples>", importError::unexpectedNodeInSamples, 0},
        {"<samples><?pi x?></samples>", importError::unexpectedNodeInSamples, 0},
        {"<extra/>", importError::unexpectedTagInZdat + "extra", 0},
        {"text", importError::unexpectedNodeInZdat, 0},
        {"<![CDATA[x]]>", importError::unexpectedNodeInZdat, 0},
        {"<structure><Data/></structure>", importError::unexpectedNodeInFolder, 0},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.body);
        ImportFixture f;
        EXPECT_EQ(f.importError(declaration + "<zdat>" + c.body + "</zdat>"), c.error);
        EXPECT_EQ(f.session().rows.size(), c.rowsKept);
        EXPECT_NE(f.t.log.lines.back().substr(0, 11), "Susessfully") << "no final line after a failure";
    }

    ImportFixture f;
    EXPECT_EQ(f.importError(declaration + "<MeasurementSession/>"), importError::rootExpected);
    EXPECT_EQ(f.importError(declaration + "<zdat><measurement localtime=\"kept\">x</measurement></zdat>"),
              importError::measurementEndExpected);
    EXPECT_EQ(f.session().localTime, "kept");
}

// A file that cannot be opened is said to be so, by its name and the system's reason; one that
// opens but holds no document fails in the reader, an empty one too.
TEST_F(ZdatImport, FilesThatCannotBeOpenedOrHoldNoDocument)
{
    writeBytes(dir / "plain", "");
    struct Case {
        std::string file;
        std::string document; // written to the file unless empty
        std::string error;    // the error text thrown; none: the reader fails
    };
    const Case cases[] = {
        {dir / "missing.zdat", "", texts::unableToOpenInputFile(dir / "missing.zdat", "No such file or directory")},
        {dir / "plain/doc.zdat", "", texts::unableToOpenInputFile(dir / "plain/doc.zdat", "Not a directory")},
        {dir.path().string(), "", texts::unableToOpenInputFile(dir.path().string(), "Is a directory")},
        {dir / "plain", "", ""},
        {dir / "hello.zdat", "hello", ""},
        {dir / "root.zdat", "<zdat/>", ""},
        // Malformed where it ends, which is no document cut short.
        {dir / "end.zdat", "<?xml version=\"1.0\"?><zdat><samples></zdat>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (!c.document.empty())
            writeBytes(c.file, c.document);
        t.log.lines.clear();
        if (c.error.empty()) {
            EXPECT_THROW(t.converter.importZdatFile(c.file), movra::xml::failure);
        } else {
            try {
                t.converter.importZdatFile(c.file);
                ADD_FAILURE() << "imported";
            } catch (const std::string& error) {
                EXPECT_EQ(error, c.error);
            }
        }
        EXPECT_EQ(t.log.lines, Rows{texts::importingData(c.file)});
    }
}

// A UTF-8 byte-order mark that an editor put in front of a recording: the same rows, and the
// bytes that the log and the errors name still count from the start of the file. A mark
// anywhere else is no XML.
TEST(ZdatByteOrderMark, AMarkAtTheStartIsPassedOver)
{
    const std::string mark = "\xEF\xBB\xBF";
    const std::string document = serverDocument();
    ImportFixture plain;
    plain.import(document);
    ImportFixture marked;
    marked.import(mark + document);
    EXPECT_EQ(marked.rowTexts(), plain.rowTexts());
    EXPECT_EQ(marked.session().localTime, plain.session().localTime);
    EXPECT_EQ(marked.t.log.lines.back(), texts::importedRows(3, marked.dir / "doc.zdat"));

    const std::size_t cut = document.rfind("<row") + 3;
    ImportFixture cutShort;
    try {
        cutShort.import(mark + document.substr(0, cut));
    } catch (const std::string& e) {
        ADD_FAILURE() << e;
    }
    EXPECT_EQ(cutShort.t.log.lines.at(1), texts::documentEndsEarly(std::int64_t(mark.size() + cut), 2));

    const std::size_t rowEnd = document.rfind("</row>");
    const std::string broken = document.substr(0, rowEnd) + " & " + document.substr(rowEnd);
    ImportFixture brokenAfterMark;
    try {
        brokenAfterMark.import(mark + broken);
        ADD_FAILURE() << "imported";
    } catch (const movra::xml::failure& e) {
        EXPECT_NE(std::string(e.what()).find(texts::brokenAt(std::int64_t(mark.size() + broken.find('&')))),
                  std::string::npos)
            << e.what();
    }

    const std::size_t afterDeclaration = document.find("?>") + 2;
    for (const std::string& misplaced :
         {mark + mark + document, " " + mark + document, mark.substr(0, 2) + document, mark,
          document.substr(0, afterDeclaration) + mark + document.substr(afterDeclaration)}) {
        SCOPED_TRACE(misplaced.substr(0, 8));
        ImportFixture f;
        bool failed = false;
        try {
            f.import(misplaced);
        } catch (const movra::xml::failure&) {
            failed = true;
        } catch (const std::string&) {
            failed = true;
        }
        EXPECT_TRUE(failed);
        EXPECT_TRUE(f.session().rows.empty());
    }
}

// A download that broke off: everything up to the last whole row is there.
TEST(ZdatCutShort, WholeRowsBeforeTheCutAreImported)
{
    const std::string whole = ZdatWriter()
                                  .measurement("t")
                                  .structure()
                                  .data("a", 81, 5, 1, "0")
                                  .end()
                                  .samples({":a"})
                                  .row("1", "10")
                                  .row("2", "20")
                                  .row("3", "3<0")
                                  .end()
                                  .summary()
                                  .document();
    const std::string thirdRow = "<row dtime=\"3\">3&lt;0</row>";
    const std::size_t third = whole.find(thirdRow);
    struct Cut {
        std::size_t at;
        std::size_t rows;
    };
    const Cut cuts[] = {
        {third, 2},                       // between rows
        {third + 8, 2},                   // in the start tag
        {third + 16, 2},                  // in the row's text
        {third + 18, 2},                  // in an entity reference
        {third + thirdRow.size() - 2, 2}, // in its end tag
        {third + thirdRow.size(), 3},     // after it
        {whole.size() - 1, 3},            // in the last end tag
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.at);
        ImportFixture f;
        f.import(whole.substr(0, cut.at));
        EXPECT_EQ(f.session().rows.size(), cut.rows);
        EXPECT_EQ(f.valuesOf(":a"), int(cut.rows));
        ASSERT_EQ(f.t.log.lines.size(), 3u);
        EXPECT_EQ(f.t.log.lines[1], texts::documentEndsEarly(std::int64_t(cut.at), int(cut.rows)));
        EXPECT_EQ(f.t.log.lines[2],
                  "Susessfully imported " + std::to_string(cut.rows) + " data rows from " + (f.dir / "doc.zdat"));
    }
}

// A small recording as the server writes it, cut after every one of its bytes: each cut
// converts the rows whose end tags it holds and the data points whose elements it holds whole,
// and says at which byte the document ended.
TEST(ZdatCutShort, EveryByteLengthConvertsItsWholeRows)
{
    const std::string whole = ZdatWriter()
                                  .measurement("2024-03-05T10:30:12.250000")
                                  .structure()
                                  .folder("$DEVICE")
                                  .data("$SERIAL", 0x11, 0, 16, "SN123456")
                                  .data("$NAME", 0x11, 3, 16, "A&B <1>")
                                  .data("$U", 0x51, 5, 1, "230.5")
                                  .end()
                                  .end()
                                  .samples({":$DEVICE:$U", ":$DEVICE:$NAME"})
                                  .row(ZdatWriter::dtime(0, 12), "230.5 P&Q")
                                  .row(ZdatWriter::dtime(1), "-1.5e-3 x<y")
                                  .row(ZdatWriter::dtime(2), "nan \"a b\"")
                                  .end()
                                  .summary()
                                  .document();
    const std::map<std::string, std::string> startValues = {
        {":$DEVICE:$SERIAL", "SN123456"}, {":$DEVICE:$NAME", "A&B <1>"}, {":$DEVICE:$U", "230.5"}};
    const std::size_t end = whole.rfind("</zdat>") + 7;
    const auto wholeOnes = [&](const std::string& endTag, std::size_t length) {
        std::size_t count = 0;
        for (std::size_t at = whole.find(endTag); at != std::string::npos && at + endTag.size() <= length;
             at = whole.find(endTag, at + 1))
            ++count;
        return count;
    };
    const ScratchDir dir;
    const std::string file = dir / "cut.zdat";
    for (std::size_t length = 1; length <= whole.size(); ++length) {
        SCOPED_TRACE("cut after " + std::to_string(length) + " bytes, at ..." +
                     whole.substr(length < 40 ? 0 : length - 40, std::min<std::size_t>(length, 40)));
        writeBytes(file, whole.substr(0, length));
        TestConverter t;
        EXPECT_NO_THROW(t.converter.importZdatFile(file));
        const DpSession& session = t.converter.dpSession;
        const std::size_t rows = wholeOnes("</row>", length);
        EXPECT_EQ(session.rows.size(), rows);
        Rows log = {texts::importingData(file), texts::importedRows(int(rows), file)};
        if (length < end)
            log.insert(log.begin() + 1, texts::documentEndsEarly(std::int64_t(length), int(rows)));
        EXPECT_EQ(t.log.lines, log);
        EXPECT_EQ(session.dpList.size(), wholeOnes("</data>", length));
        for (const auto& [description, path] : session.pathByDp)
            EXPECT_EQ(description->value, startValues.at(path));
    }
}

std::string manyRows(int count)
{
    ZdatWriter w;
    w.samples({":a", ":b"});
    for (int r = 1; r <= count; ++r)
        w.row(ZdatWriter::dtime(r), std::to_string(r) + " 1.5");
    return w.end().document();
}

// A document that is broken before its end is no document cut short, even where the reader
// runs on to its end: the import fails with the reader's message and the byte where the
// broken part begins, whatever it read before. A stray `&` does not take the rows up to the
// next `;` for the name of an entity.
TEST(ZdatBroken, FailsWithTheReadersMessageAndTheByteWhereItBroke)
{
    std::string whole = manyRows(10000);
    const std::string row200 = ">200 1.5<";
    whole.replace(whole.find(row200), row200.size(), ">A;B 1.5<");
    const std::string dtime = ZdatWriter::dtime(100);
    const std::string row100 = "<row dtime=\"" + dtime + "\">100 1.5</row>";
    const std::size_t at = whole.find(row100);
    struct Break {
        std::string row;    // in place of row 100
        std::string broken; // where the broken part begins in it
        std::string reason;
    };
    const Break breaks[] = {
        {"<row dtime=\"" + dtime + "\">100 & 1.5</row>", "&", "malformed entity reference"},
        {"<row dtime=\"" + dtime + "\">100 P&Q 1.5</row>", "&", "malformed entity reference"},
        {"<row dtime=\"" + dtime + "\">100 <!-- 1.5</row>", "<!--", "malformed comment"},
        {"<row dtime='" + dtime + "\">100 1.5</row>", "dtime", "malformed attribute"},
    };
    for (const Break& b : breaks) {
        SCOPED_TRACE(b.row);
        ImportFixture f;
        try {
            f.import(whole.substr(0, at) + b.row + whole.substr(at + row100.size()));
            ADD_FAILURE() << "imported";
        } catch (const movra::xml::failure& e) {
            EXPECT_EQ(e.what(),
                      "XML parse error: " + b.reason + texts::brokenAt(std::int64_t(at + b.row.find(b.broken))));
        }
        for (const std::string& line : f.t.log.lines)
            EXPECT_EQ(line.find("ends early"), std::string::npos) << line;
    }
}

// The file shrinks while it is read: the document ends where its bytes ran out.
TEST(ZdatCutShort, AFileTruncatedWhileReadEndsAtItsRealSize)
{
    const std::string whole = manyRows(5000);
    const std::size_t cut = whole.size() * 3 / 4;
    std::size_t wholeRows = 0;
    for (std::size_t end = whole.find("</row>"); end + 6 <= cut; end = whole.find("</row>", end + 1))
        ++wholeRows;
    ImportFixture f;
    const std::string file = f.dir / "doc.zdat";
    f.t.progress.atCheckpoint = [&] {
        if (f.t.progress.checkpoints == 2) // at the 102nd row, with a first part of the file read
            boost::filesystem::resize_file(file, cut);
    };
    f.import(whole);
    ASSERT_EQ(f.t.log.lines.size(), 5u); // after the lines for the columns without description
    EXPECT_EQ(f.t.log.lines[3], texts::documentEndsEarly(std::int64_t(cut), int(wholeRows)));
    EXPECT_EQ(f.session().rows.size(), wholeRows);
}

TEST_F(ZdatImport, ProgressMovesEvery102RowsWithTheReadOffset)
{
    import(manyRows(500));
    const std::int64_t length = std::int64_t(manyRows(500).size());
    EXPECT_EQ(t.progress.model().detailMaximum, length);
    EXPECT_EQ(t.progress.model().detail, dir / "doc.zdat");
    ASSERT_EQ(t.progress.detailPositions.size(), 4u); // after rows 102, 204, 306, 408
    std::int64_t previous = 0;
    for (std::int64_t at : t.progress.detailPositions) {
        EXPECT_GT(at, previous);
        EXPECT_LT(at, length);
        previous = at;
    }
    EXPECT_EQ(t.progress.checkpoints, 5);
}

TEST_F(ZdatImport, AbortIsSeenAtTheNextCheckpointAndKeepsTheRowsRead)
{
    t.progress.abortAtCheckpoint = 1; // pressed right at the start
    EXPECT_EQ(importError(manyRows(500)), errAbortedByUser);
    ASSERT_EQ(session().rows.size(), 102u);
    EXPECT_EQ(session().rows.rbegin()->first, ZdatWriter::dtime(102));
    EXPECT_EQ(valuesOf(":a") + valuesOf(":b"), 204);
}

// The maps point into the list: a session may be moved, never copied.
TEST(DpSession, MovesWithoutCopying)
{
    static_assert(!std::is_copy_constructible<DpSession>::value, "");
    static_assert(!std::is_copy_assignable<DpSession>::value, "");
    ImportFixture f;
    f.import(serverDocument());
    DpDescription* u = f.session().dpByPath.at(":$DEVICE:$U");
    DpSession moved(std::move(f.session()));
    EXPECT_EQ(&moved.dpList.front() + 0, moved.dpByPath.at(":$DEVICE:$NAME"));
    EXPECT_EQ(moved.dpByPath.at(":$DEVICE:$U"), u);
    EXPECT_EQ(moved.pathByDp.at(u), ":$DEVICE:$U");
    f.session() = DpSession();
    EXPECT_TRUE(f.session().dpList.empty());
    EXPECT_TRUE(f.session().rows.empty());
}

} // namespace
