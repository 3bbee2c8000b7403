// The copy specialised for the recorder's log files against the general copy: the same
// bytes for every file, whatever it holds and wherever it was cut off.
#include "documents_support.h"

#include "documents/CompactText.h"
#include "documents/LogFileCopy.h"
#include "documents/StickyEndBuffer.h"
#include "documents/XmlCopy.h"
#include "documents/XmlFileReader.h"

#include "movra/xml/node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;

struct Copies {
    std::string general;
    std::string specialised;
    // The steps the specialised copy took to copy every file.
    int steps = 0;
};

// Both copies of the files, one after the other, with one reader each, into a writer that has
// a start tag still open, as the download's has `<zdat` when no other file came first.
Copies copiesOf(const std::vector<fs::path>& files)
{
    Copies copies;
    {
        CompactText general;
        general.writer.writeStartTag(movra::xml::tag("zdat"));
        XmlFileReader reader;
        XmlFileCopy copy(general.writer, reader);
        for (const fs::path& file : files) {
            copy.open(file);
            while (copy.copyNext()) {}
        }
        general.writer.writeEndTag();
        copies.general = general.text;
    }
    CompactText specialised;
    specialised.writer.writeStartTag(movra::xml::tag("zdat"));
    XmlFileReader reader;
    LogFileCopy copy(specialised, reader);
    for (const fs::path& file : files) {
        copy.open(file);
        while (copy.copyNext())
            ++copies.steps;
    }
    specialised.writer.writeEndTag();
    copies.specialised = specialised.text;
    return copies;
}

// A new file each time: the file system would write a file that is truncated and written
// again through to the disk when it is closed.
void rewrite(const fs::path& file, const std::string& content)
{
    fs::remove(file);
    writeBytes(file.string(), content);
}

// Both copies of the file cut off after each of its lengths in turn.
void expectSameCopiesOfEveryCut(const std::string& content)
{
    ScratchDir dir;
    const fs::path file = dir.path() / "0.log";
    for (std::size_t cut = 0; cut <= content.size(); ++cut) {
        rewrite(file, content.substr(0, cut));
        const Copies copies = copiesOf({file});
        ASSERT_EQ(copies.specialised, copies.general) << "cut at " << cut << " of:\n" << content;
    }
}

const std::string declaration = "<?xml version=\"1.0\"?>";

std::string logFile(const std::vector<std::string>& rowTexts)
{
    std::string file = recorded::logHeader;
    for (std::size_t i = 0; i < rowTexts.size(); ++i)
        file += recorded::row("000000" + std::to_string(i) + ".000250", rowTexts[i]);
    return file + "</samples>";
}

// The files the recorder writes, cut off anywhere: a running recording, a torn last row, a
// stopped one; a full disk leaves whole rows, a file of its header alone, or nothing.
TEST(LogFileCopy, SameBytesAsTheGeneralCopyForTheRecordersFilesCutAnywhere)
{
    const std::vector<std::string> files = {
        logFile({"123456 3.25 true false", "-1e+07 0", "", "a&amp;b x&lt;&gt;y", "KV3?EMU 1.5",
                 "\"two  blanks\" \"a \\\"quoted\\\" text\" 7"}),
        // No recorded items: rows without text.
        declaration + "<samples>\n<row dtime=\"0000000.000001\"></row>\n<row dtime=\"0000001.000001\"></row>\n"
                      "</samples>",
        declaration + "<samples>\n</samples>",
        // Items without a path.
        declaration + "<samples>\n<value path=\"\"/>\n<value path=\"\"/>\n<row dtime=\"0000000.000000\">0 0</row>\n"
                      "</samples>",
    };
    for (const std::string& file : files)
        expectSameCopiesOfEveryCut(file);
}

// Whatever the reader or writer would change, and whatever else the recorder does not write,
// the specialised copy hands to the general one: as the first element, after others, and in
// the value paths.
TEST(LogFileCopy, SameBytesAsTheGeneralCopyForWhatTheRecorderDoesNotWrite)
{
    const std::vector<std::string> texts = {
        " 1 2",
        "1 2 ",
        "1 2\n  ",
        "1 2\r\n",
        "\"a\n\"\n",
        "1  2",
        "1\t2",
        "1\n2",
        "1\r2",
        "1\x01 2",
        "\x1b",
        "a&quot;b",
        "a&apos;b",
        "&#65;",
        "&unknown;",
        "a &amp",
        "&",
        "a>b",
        "\"x\"  y",
        "\xb5"
        "A",
        "1 \xb5 2",
        "\xc2\xa0x",
        "<![CDATA[x]]>",
        "<b/>",
        "<!-- c -->1",
    };
    std::vector<std::string> files;
    for (const std::string& text : texts) {
        files.push_back(logFile({text, "1 2"}));
        files.push_back(logFile({"1 2", text, "3 4"}));
    }
    const std::vector<std::string> paths = {" :a",     ":a ",  ":a  b", ":a\tb",    ":a&quot;b", ":a&apos;b",
                                            ":a&lt;b", ":a<b", ":a>b",  ":a&amp;b", ":a'b",      ":\xb5"};
    for (const std::string& path : paths)
        files.push_back(declaration + "<samples>\n<value path=\"" + path + "\"/>\n" +
                        recorded::row("0000000.000001", "1") + "</samples>");
    const std::vector<std::string> layouts = {
        "<samples >\n<row dtime=\"1\">1</row>\n</samples>",
        "<samples>\n<row  dtime=\"1\">1</row>\n</samples>",
        "<samples>\n<row dtime='1'>1</row>\n</samples>",
        "<samples>\n<row dtime = \"1\">1</row>\n</samples>",
        "<samples>\n<row dtime=\"1\" n=\"2\">1</row>\n</samples>",
        "<samples>\n<row dtime=\"1\">1</row >\n</samples>",
        "<samples>\n<row dtime=\"1\"/>\n</samples>",
        "<samples>\n<value path=\"a\"></value>\n</samples>",
        "<samples>\n<value path=\"a\" />\n</samples>",
        "<samples>\n<row dtime=\"1\">1</row>\n<!-- c -->\n<row dtime=\"2\">2</row>\n</samples>",
        "<samples>\n<row dtime=\"1\">1</row>\n<?pi x?>\n</samples>",
        "<samples>\n<row dtime=\"1\">1</row>\ntext\n</samples>",
        "<samples>\n<row dtime=\"1\">1</rows>\n</samples>",
        "<samples>\n<row dtime=\"1\">1</row>\n</samples>\n \t",
        "<samples>\n<row dtime=\"1\">1</row>\n</samples>tail",
        "<samples>\n<row dtime=\"1\">1</row>\n</samples><next/>",
        "<samples>\n<row dtime=\"1\">1</row>\n</samples></samples>",
        "<samples>\n<row dtime=\"1\">1</row>\n</samples><!-- c --><x>",
        "<samples>\n<other/>\n</samples>",
        "<samples>\t\r\n <row dtime=\"1\">1</row>\r\n</samples>",
        "<samplesx>\n</samplesx>",
        "<x/>",
        "",
    };
    for (const std::string& layout : layouts)
        files.push_back(declaration + layout);
    files.push_back("<?xml version=\"1.0\" encoding=\"latin1\"?><samples>\n</samples>");
    files.push_back("<?xml version=\"1.0\"?>\n<samples>\n</samples>");
    files.push_back("\xef\xbb\xbf<?xml version=\"1.0\"?><samples>\n</samples>");
    for (const std::string& file : files)
        expectSameCopiesOfEveryCut(file);
}

// What the reader would change, at every place in texts and values longer than the copy looks
// at in one go.
TEST(LogFileCopy, SameBytesAsTheGeneralCopyWhereverInALongTextTheChangeIs)
{
    ScratchDir dir;
    std::vector<fs::path> files;
    for (const char* change : {"  ", "\t", ">", "&quot;", "&amp;", "\x01", " &apos;", "<"})
        for (std::size_t at = 0; at <= 40; ++at) {
            std::string text(40, '7');
            text.insert(at, change);
            std::string value = text;
            if (text.find('<') != std::string::npos)
                text.replace(text.find('<'), 1, "&lt;");
            files.push_back(dir.write(std::to_string(files.size()) + ".log",
                                      declaration + "<samples>\n<value path=\"" + value + "\"/>\n" +
                                          recorded::row("0000000.000001", "1 " + text) + recorded::row(text, "2") +
                                          "</samples>"));
        }
    const Copies copies = copiesOf(files);
    EXPECT_EQ(copies.specialised, copies.general);
}

// Files longer than the buffer: rows across its end, a row longer than the whole buffer, and
// a text that needs the general copy after the specialised one has read on.
TEST(LogFileCopy, SameBytesAsTheGeneralCopyAcrossTheBuffer)
{
    std::vector<std::string> rows;
    for (int i = 0; rows.size() < 3000; ++i)
        rows.push_back(std::to_string(i * 7919 % 100000) + " 3.25 " +
                       std::string(static_cast<std::size_t>(i % 37), 'x'));
    const std::string plain = logFile(rows);
    ASSERT_GT(plain.size(), 2 * StickyEndBuffer::chunkSize);
    std::vector<std::string> longRow = rows;
    longRow[1500] = std::string(StickyEndBuffer::chunkSize + 10, '9');
    std::vector<std::string> lateChange = rows;
    lateChange[2500] = "1  2";

    ScratchDir dir;
    std::vector<fs::path> all;
    for (const std::string& content : {plain, logFile(longRow), logFile(lateChange)}) {
        const fs::path file = dir.path() / (std::to_string(all.size()) + ".log");
        all.push_back(file);
        // Whole, and cut off around where the buffer's first two fillings end.
        for (const std::size_t around : {StickyEndBuffer::chunkSize, 2 * StickyEndBuffer::chunkSize, content.size()})
            for (std::size_t cut = around - 80; cut <= std::min(around + 80, content.size()); ++cut) {
                rewrite(file, content.substr(0, cut));
                const Copies copies = copiesOf({file});
                ASSERT_EQ(copies.specialised, copies.general) << "cut at " << cut;
            }
    }
    // One reader and one copy for all of them, one after the other.
    const Copies copies = copiesOf({all[0], all[1], all[0], all[2], all[0]});
    EXPECT_EQ(copies.specialised, copies.general);
}

// Files of the recorder's layout are taken a buffer at a time, not a node at a time.
TEST(LogFileCopy, TheRecordersLayoutIsCopiedWithoutTheGeneralCopy)
{
    std::vector<std::string> rows(3000, "123456 3.25 \"a b\" x&amp;y");
    const std::string file = logFile(rows);
    ScratchDir dir;
    writeBytes(dir / "0.log", file);
    const Copies copies = copiesOf({dir.path() / "0.log"});
    EXPECT_EQ(copies.specialised, copies.general);
    EXPECT_LE(copies.steps, static_cast<int>(file.size() / StickyEndBuffer::chunkSize) + 2);
}

} // namespace
