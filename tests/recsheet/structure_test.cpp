#include "import_support.h"
#include "zdat_writer.h"

#include "recsheet/core/StructureImport.h"
#include "recsheet/core/Texts.h"

#include "movra/xml/ixmlstream.h"

#include <boost/lexical_cast.hpp>

#include <gtest/gtest.h>

#include <sstream>

namespace {

std::string withStructure(const std::string& content)
{
    return ZdatWriter().raw("<structure>" + content + "</structure>").document();
}

TEST(DpPath, JoinsFolderNamesAndTheNameWithColons)
{
    EXPECT_EQ(makeDpPath({}, "x"), ":x");
    EXPECT_EQ(makeDpPath({"$DEVICE", "$SYSTEM"}, "$SERIAL"), ":$DEVICE:$SYSTEM:$SERIAL");
    EXPECT_EQ(makeDpPath({"$DEVICE", ""}, "v"), ":$DEVICE::v");
}

struct StructureImport : ImportFixture, testing::Test {
    // The paths of dpList in order, each with its value text.
    std::vector<std::string> described()
    {
        std::vector<std::string> out;
        for (auto& d : session().dpList)
            out.push_back(session().pathByDp.at(&d) + "=" + d.value);
        return out;
    }
};

TEST_F(StructureImport, NestedFoldersGiveThePathOfEachDataPoint)
{
    import(ZdatWriter()
               .structure()
               .folder("$DEVICE")
               .folder("$SYSTEM")
               .data("$SERIAL", 17, 0, 16, "A1234")
               .end()
               .data("$U", 0x51, 5, 1, "1.5")
               .end()
               .data("x", 0, 2, 1, "true")
               .end()
               .document());
    ASSERT_EQ(described(), (std::vector<std::string>{":$DEVICE:$SYSTEM:$SERIAL=A1234", ":$DEVICE:$U=1.5", ":x=true"}));
    const DpDescription& serial = session().dpList.front();
    EXPECT_EQ(serial.type, 17);
    EXPECT_EQ(serial.bank, 0);
    EXPECT_EQ(serial.size, 16);
    EXPECT_EQ(serial.id, "1");
    EXPECT_EQ(serial.linkid, "0x00000004");
    EXPECT_EQ(session().dpByPath.at(":$DEVICE:$SYSTEM:$SERIAL"), &serial);
}

// What a data element may hold besides its value, and folders without content or name.
TEST_F(StructureImport, OddContentIsSkippedOrReadAsEmpty)
{
    import(withStructure(
        "<folder name=\"$DEVICE\">"
        "<data name=\"a\" type=\"81\" bank=\"5\" size=\"1\"/>"
        "<data name=\"b\" type=\"81\" bank=\"5\" size=\"1\">1.5<extra>9</extra>more</data>"
        "<data name=\"c\" type=\"81\" bank=\"5\" size=\"1\"><folder name=\"no\"><data name=\"d\"/></folder></data>"
        "<data name=\"e\" type=\"17\" bank=\"5\" size=\"8\"><![CDATA[text]]></data>"
        "<!-- a comment --><folder/><folder></folder>"
        "<folder><data name=\"v\" type=\"0\" bank=\"0\" size=\"1\">false</data></folder>"
        "</folder>"));
    EXPECT_EQ(described(), (std::vector<std::string>{":$DEVICE:a=", ":$DEVICE:b=1.5",
                                                     ":$DEVICE:c=", ":$DEVICE:e=", ":$DEVICE::v=false"}));
    EXPECT_TRUE(session().dpList.front().id.empty());
    EXPECT_TRUE(session().dpList.front().linkid.empty());
    EXPECT_TRUE(session().rows.empty());
}

TEST_F(StructureImport, RepeatedPathsKeepEveryDescriptionAndFindTheLast)
{
    import(ZdatWriter()
               .samples({":p"})
               .end()
               .structure()
               .data("p", 81, 5, 1, "1")
               .data("p", 81, 5, 1, "2")
               .end()
               .structure()
               .end()
               .structure()
               .data("q", 81, 5, 1, "3")
               .end()
               .document());
    EXPECT_EQ(described(), (std::vector<std::string>{":p=1", ":p=2", ":q=3"}));
    EXPECT_EQ(session().dpByPath.at(":p")->value, "2") << "the null entry of the value element is replaced too";
    // And the column without description that the value element met first.
    EXPECT_EQ(session().pathByDp.size(), 4u);
}

TEST_F(StructureImport, ErrorsKeepWhatCameBefore)
{
    struct Case {
        const char* content;
        const char* error; // "" for a bad_lexical_cast
        std::size_t stored;
    };
    const Case cases[] = {
        {"<data name=\"a\" type=\"81\" bank=\"5\" size=\"1\"/><Folder name=\"x\"/>",
         "xml syntax error: Unexpected node in folder tag", 1},
        {"<DATA name=\"a\"/>", "xml syntax error: Unexpected node in folder tag", 0},
        {"<folder name=\"f\">stray text</folder>", "xml syntax error: Unexpected node in folder tag", 0},
        {"<data name=\"a\" type=\"81\" bank=\"5\" size=\"1\"/><data name=\"b\" type=\"0x51\" bank=\"5\" "
         "size=\"1\">1</data>",
         "", 1},
        {"<data name=\"b\" bank=\"5\" size=\"1\"/>", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        ImportFixture f;
        if (*c.error) {
            EXPECT_EQ(f.importError(withStructure(c.content)), c.error);
        } else {
            EXPECT_THROW(f.import(withStructure(c.content)), boost::bad_lexical_cast);
        }
        EXPECT_EQ(f.session().dpList.size(), c.stored);
    }
}

// An item's bytes lie in one memory bank of 64 KiB: a data point that claims more elements
// than fill one, or fewer than none, is refused, naming its path, and nothing of it is kept;
// every count from none up to that is taken.
TEST_F(StructureImport, ElementCountsAreThoseAnItemCanHave)
{
    struct Case {
        int type;
        long long size;
        unsigned most; // 0 when the count is taken
    };
    const Case cases[] = {
        {0x00, 65536, 0},     {0x00, 65537, 65536},   {0x11, 65536, 0},         {0x11, 65537, 65536},
        {0x12, 65537, 65536}, {0x10, 65537, 65536},   {0x20, 32768, 0},         {0x20, 32769, 32768},
        {0x31, 16384, 0},     {0x30, 16385, 16384},   {0x51, 16385, 16384},     {0x40, 8192, 0},
        {0x63, 8193, 8192},   {0x30, 5000000, 16384}, {0x60, 2147483647, 8192}, {0x30, 0, 0},
        {0x11, 0, 0},         {0x12, 0, 0},           {0x30, -1, 16384},        {0x70, 65536, 0},
        {0xFF, 65537, 65536},
    };
    for (const Case& c : cases) {
        const std::string size = std::to_string(c.size);
        SCOPED_TRACE(std::to_string(c.type) + " " + size);
        ImportFixture f;
        const std::string error =
            f.importError(withStructure("<folder name=\"$DEVICE\"><data name=\"ok\" type=\"48\" bank=\"5\" size=\"1\"/>"
                                        "<data name=\"d\" type=\"" +
                                        std::to_string(c.type) + "\" bank=\"5\" size=\"" + size + "\"/></folder>"));
        if (c.most == 0) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(f.session().dpList.size(), 2u);
        } else {
            EXPECT_EQ(error, "data point :$DEVICE:d claims " + size +
                                 " elements, but a device's item of its type has 0 to " + std::to_string(c.most) +
                                 ": its bytes lie in one memory bank");
            EXPECT_EQ(f.session().dpList.size(), 1u);
            EXPECT_EQ(f.session().dpByPath.count(":$DEVICE:d"), 0u);
        }
    }
}

// The description is stored before its end tag is looked for; anything after the
// skipped content but the end tag cannot be reached through a well-formed document, so
// the reader is driven here directly.
TEST(ReadStructure, ReturnsAfterItsEndTagWithTheFolderStackAsBefore)
{
    std::istringstream input(
        "<?xml version=\"1.0\"?><structure><folder name=\"f\"><data name=\"a\" type=\"1\" bank=\"2\" size=\"3\"/>"
        "</folder></structure><after/>");
    movra::xml::ixmlstream in(input);
    ASSERT_TRUE(in.expect(movra::xml::document()));
    ASSERT_TRUE(in.expectTag("structure"));
    TestConverter t;
    std::vector<std::string> folders{"outer"};
    std::uint64_t pathBytes = 0;
    readStructure(t.converter.dpSession, in, folders, pathBytes);
    EXPECT_EQ(folders, std::vector<std::string>{"outer"});
    EXPECT_EQ(t.converter.dpSession.pathByDp.at(&t.converter.dpSession.dpList.front()), ":outer:f:a");
    EXPECT_TRUE(in.expectTag("after"));
}

TEST_F(StructureImport, DeepNestingIsReadWithoutRecursion)
{
    const int depth = 100000;
    std::string content;
    for (int i = 0; i < depth; ++i)
        content += "<folder name=\"f\">";
    content += "<data name=\"x\" type=\"1\" bank=\"1\" size=\"1\"/>";
    for (int i = 0; i < depth; ++i)
        content += "</folder>";
    import(withStructure(content));
    ASSERT_EQ(session().dpList.size(), 1u);
    EXPECT_EQ(session().pathByDp.begin()->second.size(), std::size_t(depth) * 2 + 2);
}

// Each path repeats the names of the folders around it, so nesting and long names could make
// the paths many times the size of the document. They may take what the deepest paths of the
// longest names that a device can have take, for the least that the server writes for each
// data point; a document whose paths take more is refused.
TEST(StructurePaths, MayTakeWhatTheDeepestPathsOfADeviceTake)
{
    const std::string serverData = "<data name=\"\" type=\"0\" bank=\"0\" size=\"0\" id=\"1\" linkid=\"0x00000000\"/>";
    const std::string leastData = "<data type=\"0\" bank=\"0\" size=\"0\"/>";
    struct Case {
        const char* what;
        int depth;
        std::size_t nameBytes;
        const std::string& data;
        int dataPoints;
        bool refused;
    };
    const Case cases[] = {
        {"a device's deepest nesting of its longest names", 64, 255, serverData, 1000, false},
        {"the same with the least the document needs for a data point", 64, 255, leastData, 1000, true},
        {"one long name, over as many data points as it may", 1, 20000, leastData, 421, false},
        {"one long name, over one data point more", 1, 20000, leastData, 422, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string content;
        for (int i = 0; i < c.depth; ++i)
            content += "<folder name=\"" + std::string(c.nameBytes, 'n') + "\">";
        for (int i = 0; i < c.dataPoints; ++i)
            content += c.data;
        for (int i = 0; i < c.depth; ++i)
            content += "</folder>";
        ImportFixture f;
        EXPECT_EQ(f.importError(withStructure(content)), c.refused ? importError::pathsTooLong : "");
        if (!c.refused) {
            EXPECT_EQ(f.session().dpList.size(), std::size_t(c.dataPoints));
        }
    }
}

} // namespace
