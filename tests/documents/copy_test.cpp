#include "documents_support.h"

#include "documents/StickyEndBuffer.h"
#include "documents/XmlCopy.h"
#include "documents/XmlFileReader.h"

#include "movra/xml/ixmlstream.h"
#include "movra/xml/node.h"

#include <gtest/gtest.h>

#include <fstream>
#include <istream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string copyOf(const std::string& document)
{
    std::istringstream input(document);
    movra::xml::ixmlstream in(input);
    return compactOutput([&](movra::xml::oxmlbasestream& out) { copyXmlDocument(out, in); });
}

TEST(XmlCopy, CopiesEveryNodeButTheDeclarationInTheWritersLayout)
{
    const std::string document = "<?xml version=\"1.0\" encoding=\"latin1\"?>\n"
                                 "<a x=\"1 &lt; 2\">\n"
                                 "  <b>  two  \t blanks\n here </b>\n"
                                 "  <!-- note -->\n"
                                 "  <?pi data?>\n"
                                 "  <c><![CDATA[<raw>]]></c>\n"
                                 "</a>\n";
    EXPECT_EQ(copyOf(document),
              "<a x=\"1 &lt; 2\"><b>two blanks here</b><!-- note --><?pi data?><c><![CDATA[<raw>]]></c></a>");
    EXPECT_EQ(copyOf("<?xml version=\"1.0\"?><a/>\n<!-- after -->\n"), "<a/><!-- after -->");
}

TEST(XmlCopy, NonXmlCopiesNothing)
{
    EXPECT_EQ(copyOf(""), "");
    EXPECT_EQ(copyOf(" <?xml version=\"1.0\"?><a/>"), "");
    EXPECT_EQ(copyOf("<?xml version=\"2.0\"?><a/>"), "");

    ScratchDir dir;
    EXPECT_EQ(compactOutput([&](movra::xml::oxmlbasestream& out) { copyXmlFile(out, dir.path() / "none.xml"); }), "");
}

TEST(XmlCopy, ADocumentThatBreaksOffIsClosed)
{
    // A stopped recording's log file: no end tag of `samples`.
    EXPECT_EQ(copyOf("<?xml version=\"1.0\"?><samples>\n<value path=\":a\"/>\n<row dtime=\"0000000.000000\">1</row>\n"),
              "<samples><value path=\":a\"/><row dtime=\"0000000.000000\">1</row></samples>");
    // A syntax error in the middle ends the copy there.
    EXPECT_EQ(copyOf("<?xml version=\"1.0\"?><a><b><c/></b><d></x></a>"), "<a><b><c/></b></a>");
    // Nothing is shown of an element until one end tag inside it has been read.
    EXPECT_EQ(copyOf("<?xml version=\"1.0\"?><a><b>"), "");
    EXPECT_EQ(copyOf("<?xml version=\"1.0\"?><a><b/><c>t"), "<a><b/></a>");
}

// For every length at which a log file can be caught while the recorder writes it, the
// copy holds exactly the rows and values that are complete in it, and never part of one.
TEST(XmlCopy, ALogFileCaughtMidWriteNeverShowsATornRow)
{
    struct Line {
        std::string written;
        std::string copied;
    };
    const std::vector<Line> lines = {
        {"<value path=\":$DEVICE:$SYSTEM:$SERIAL\"/>", "<value path=\":$DEVICE:$SYSTEM:$SERIAL\"/>"},
        {"<value path=\":$DEVICE:$MEASURE:$U\"/>", "<value path=\":$DEVICE:$MEASURE:$U\"/>"},
        {"<row dtime=\"0000000.000012\">123456 3.25 true false</row>",
         "<row dtime=\"0000000.000012\">123456 3.25 true false</row>"},
        {"<row dtime=\"0000001.000013\">123456 a&amp;b</row>", "<row dtime=\"0000001.000013\">123456 a&amp;b</row>"},
        // A row whose items all have empty values.
        {"<row dtime=\"0000002.000011\"></row>", "<row dtime=\"0000002.000011\"/>"},
        {"<row dtime=\"0000003.000010\">123456 -1e+07</row>", "<row dtime=\"0000003.000010\">123456 -1e+07</row>"},
    };
    std::string file = "<?xml version=\"1.0\"?><samples>\n";
    std::vector<std::size_t> lineEnds;
    for (const Line& line : lines) {
        file += line.written;
        lineEnds.push_back(file.size());
        file += "\n";
    }
    file += "</samples>";

    for (std::size_t cut = 0; cut <= file.size(); ++cut) {
        std::size_t complete = 0;
        while (complete < lineEnds.size() && lineEnds[complete] <= cut)
            ++complete;
        const std::string copy = copyOf(file.substr(0, cut));
        if (complete == 0) {
            EXPECT_EQ(copy, "") << "cut at " << cut;
            continue;
        }
        std::string expected = "<samples>";
        for (std::size_t i = 0; i < complete; ++i)
            expected += lines[i].copied;
        expected += "</samples>";
        EXPECT_EQ(copy, expected) << "cut at " << cut;
    }
}

// The reader takes the end of its input as final: a text cut off by the end of a file that
// then grows must not be continued by what arrives later.
TEST(StickyEndBuffer, AFileThatGrowsAfterItsEndWasMetStaysEnded)
{
    ScratchDir dir;
    writeBytes(dir / "0.log", "<row>123456 ");
    StickyEndBuffer buffer(dir.path() / "0.log");
    ASSERT_TRUE(buffer.isOpen());
    std::istream input(&buffer);
    std::string seen((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    EXPECT_EQ(seen, "<row>123456 ");

    std::ofstream(dir / "0.log", std::ios::binary | std::ios::app) << "141</row>\n";
    input.clear();
    EXPECT_EQ(input.get(), std::char_traits<char>::eof());

    EXPECT_FALSE(StickyEndBuffer(dir.path() / "missing.log").isOpen());
}

TEST(StickyEndBuffer, OpenReadsTheNextFileFromItsStart)
{
    ScratchDir dir;
    writeBytes(dir / "0.log", "<row>1</row>");
    writeBytes(dir / "1.log", "<row>2</row>");
    StickyEndBuffer buffer(dir.path() / "0.log");
    std::istream input(&buffer);
    const auto rest = [&] {
        input.clear();
        return std::string((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(input.get(), '<');

    // Left in the middle of one file, or at its end: the next is read whole.
    ASSERT_TRUE(buffer.open(dir.path() / "1.log"));
    EXPECT_EQ(rest(), "<row>2</row>");
    std::ofstream(dir / "0.log", std::ios::binary | std::ios::app) << "<row>3</row>";
    ASSERT_TRUE(buffer.open(dir.path() / "0.log"));
    EXPECT_EQ(rest(), "<row>1</row><row>3</row>");

    EXPECT_FALSE(buffer.open(dir.path() / "missing.log"));
    EXPECT_FALSE(buffer.isOpen());
    EXPECT_EQ(rest(), "");
}

// One copy and one reader for a sequence of files: a file that broke off, failed, is missing
// or is no XML leaves nothing behind for the next.
TEST(XmlFileCopy, OneCopyServesASequenceOfFiles)
{
    ScratchDir dir;
    writeBytes(dir / "good.xml", "<?xml version=\"1.0\"?>\n<a  x='1'>\n  <b>two   words</b>\n</a>\n");
    writeBytes(dir / "torn.log", recorded::logHeader + recorded::row("0000000.000001", "1 2") + "<row dtime=\"0");
    writeBytes(dir / "broken.xml", "<?xml version=\"1.0\"?><a><b/></x><c/></a>");
    writeBytes(dir / "undeclared.xml", "<a/>");
    // The text keeps its run of blanks; the layout between the elements is gone.
    const std::string good = "<a x=\"1\"><b>two   words</b></a>";
    const std::vector<std::pair<std::string, std::string>> files = {
        {"good.xml", good},
        {"torn.log", "<samples><value path=\":$DEVICE:$SYSTEM:$SERIAL\"/><value path=\":$DEVICE:$MEASURE:$U\"/>"
                     "<row dtime=\"0000000.000001\">1 2</row></samples>"},
        {"good.xml", good},
        {"broken.xml", "<a><b/></a>"},
        {"good.xml", good},
        {"missing.xml", ""},
        {"good.xml", good},
        {"undeclared.xml", ""},
        {"good.xml", good},
    };
    std::string expected;
    const std::string copied = compactOutput([&](movra::xml::oxmlbasestream& out) {
        XmlFileReader reader;
        XmlFileCopy copy(out, reader);
        for (const auto& [file, copiedText] : files) {
            copy.open(dir / file);
            while (copy.copyNext()) {}
            expected += copiedText;
        }
        // Opened again in the middle of a copy: the elements it had opened are closed.
        copy.open(dir / "good.xml");
        for (int node = 0; node < 5; ++node)
            copy.copyNext();
        copy.open(dir / "good.xml");
        while (copy.copyNext()) {}
    });
    EXPECT_EQ(copied, expected + good + good);
}

// A writer whose output fails after a number of nodes, like a dropped connection.
class FailingWriter : public movra::xml::oxmlbasestream {
public:
    explicit FailingWriter(int budget) : budget(budget) {}
    oxmlbasestream& write(const movra::xml::node*) override
    {
        if (budget-- <= 0)
            throw std::runtime_error("connection lost");
        return *this;
    }
    int budget;
};

TEST(XmlCopy, AFailingWriterEndsTheCopyWithoutAnError)
{
    for (int budget = 0; budget < 6; ++budget) {
        std::istringstream input("<?xml version=\"1.0\"?><a><b>t</b><c/></a>");
        movra::xml::ixmlstream in(input);
        FailingWriter out(budget);
        EXPECT_NO_THROW(copyXmlDocument(out, in));
    }
}

} // namespace
