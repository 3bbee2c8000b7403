/*
 * Tests the XML forms of a tree of Folder and Data nodes and how a values-only document loads
 * back. SampleTree builds a root with SYS and LOG folders and six items spread over several banks,
 * gives each a value, then cleans every bank so any later mark comes from the test. A node's name
 * is an index into `names`. load reads the document through loadValues into a ValueWrites and
 * stores nothing until apply; a failure throws before apply, so every value and state stays as it
 * was.
 */
#include "tree/Data.h"
#include "tree/Folder.h"
#include "tree/ValueWrites.h"

#include "movra/xml/attributemap.h"
#include "movra/xml/failure.h"
#include "movra/xml/ixmlstream.h"
#include "movra/xml/oxmlstream.h"

#include <boost/lexical_cast.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// $DEVICE
//   SYS/NAME   text, bank 3              id 1
//   ARR        8 x 16 bit, bank 2        id 2
//   CNT        32 bit, bank 2 offset 16  id 3
//   RAW        hex, bank 5               id 4
//   TEMP       float in celsius, bank 4  id 5
//   LOG/STAMP  64 bit, bank 7            id 6
class SampleTree : public ::testing::Test {
protected:
    SampleTree()
    {
        // Folders use type 0xFF and a name index; the other arguments are zero here.
        root = std::make_unique<Folder>(banks, 0xFF, 0, 0, 0, 0, 0);
        auto* sys = new Folder(banks, 0xFF, 1, 0, 0, 0, 0);
        root->children.push_back(sys);
        // NAME: name index 2, a 16-byte text item in bank 3, id 1.
        name = add(*sys, new Data<unsigned char>(banks, 0x11, 2, 3, 16, 16, 1), "KV3");
        arr = add(*root, new Data<unsigned short>(banks, 0x20, 3, 2, 8, 16, 2), "1 2 3 4 5 6 7 8");
        cnt = add(*root, new Data<unsigned int>(banks, 0x30, 4, 2, 1, 4, 3), "-1");
        raw = add(*root, new Data<unsigned char>(banks, 0x12, 5, 5, 2, 2, 4), "0a1b");
        temp = add(*root, new Data<float>(banks, 0x56, 6, 4, 1, 4, 5), "21.5");
        auto* log = new Folder(banks, 0xFF, 7, 0, 0, 0, 0);
        root->children.push_back(log);
        stamp = add(*log, new Data<unsigned long long>(banks, 0x40, 8, 7, 1, 8, 6), "0");
        // Allocation marks bytes for reading, so every bank is cleaned over its whole size.
        for (auto& entry : banks)
            entry.second.markClean(0, unsigned(entry.second.data().size()));
    }

    FolderEntry* add(Folder& folder, FolderEntry* item, const std::string& value)
    {
        folder.children.push_back(item);
        item->setValueString(value);
        return item;
    }

    template <class Write>
    std::string compact(Write write)
    {
        std::ostringstream text;
        // true gives output with no newlines or indentation, as FullStructureForm's expected text
        // shows.
        movra::xml::oxmlstream out(text, true);
        write(out);
        return text.str();
    }

    // Loads a values-only document into the tree and sets its values once all are read, as
    // the device does after the upload.
    void load(const std::string& body)
    {
        std::istringstream text("<?xml version=\"1.0\"?>" + body);
        movra::xml::ixmlstream in(text);
        // Reads and frees the first node, the declaration prepended above, so the next expected
        // node is the root folder's start tag.
        delete in.get();
        movra::xml::attributemap attrs;
        ASSERT_TRUE(in.expectTag("folder", attrs));
        ValueWrites writes;
        root->loadValues(in, names, writes);
        // loadValues consumes everything up to and including the root's end tag, so only the end
        // of the document may follow.
        EXPECT_TRUE(in.expect(movra::xml::enddocument()));
        writes.apply();
    }

    // The state of the item's first byte.
    int state(const FolderEntry* item) const { return item->bank->state()[item->offset]; }

    std::vector<std::string> names = {"$DEVICE", "SYS", "NAME", "ARR", "CNT", "RAW", "TEMP", "LOG", "STAMP"};
    BankMap banks;
    std::unique_ptr<Folder> root;
    FolderEntry *name, *arr, *cnt, *raw, *temp, *stamp;
};

TEST_F(SampleTree, FullStructureForm)
{
    // Types print in decimal (0x11 as 17), and linkid puts the bank in the high 16 bits and the
    // offset in the low ones: CNT in bank 2 at offset 16 gives 0x00020010.
    EXPECT_EQ(
        compact([&](auto& out) { root->writeStructure(out, names, false); }),
        "<folder name=\"$DEVICE\">"
        "<folder name=\"SYS\">"
        "<data name=\"NAME\" type=\"17\" bank=\"3\" size=\"16\" id=\"1\" linkid=\"0x00030000\">KV3</data>"
        "</folder>"
        "<data name=\"ARR\" type=\"32\" bank=\"2\" size=\"8\" id=\"2\" linkid=\"0x00020000\">1 2 3 4 5 6 7 8</data>"
        "<data name=\"CNT\" type=\"48\" bank=\"2\" size=\"1\" id=\"3\" linkid=\"0x00020010\">-1</data>"
        "<data name=\"RAW\" type=\"18\" bank=\"5\" size=\"2\" id=\"4\" linkid=\"0x00050000\">0a1b</data>"
        "<data name=\"TEMP\" type=\"86\" bank=\"4\" size=\"1\" id=\"5\" linkid=\"0x00040000\">21.5</data>"
        "<folder name=\"LOG\">"
        "<data name=\"STAMP\" type=\"64\" bank=\"7\" size=\"1\" id=\"6\" linkid=\"0x00070000\">0</data>"
        "</folder>"
        "</folder>");
}

TEST(ItemForms, StructureFormOfAnItemAtOffsetSixteen)
{
    BankMap banks;
    // `before` takes the first 16 bytes of bank 3, so `item` lands at offset 16 and its linkid is
    // 0x00030010.
    Data<unsigned char> before(banks, 0x11, 0, 3, 16, 16, 6);
    Data<unsigned int> item(banks, 0x30, 1, 3, 1, 4, 7);
    item.setValueString("42");
    std::ostringstream text;
    movra::xml::oxmlstream out(text, true);
    item.writeStructure(out, {"X", "N"}, false);
    EXPECT_EQ(text.str(),
              "<data name=\"N\" type=\"48\" bank=\"3\" size=\"1\" id=\"7\" linkid=\"0x00030010\">42</data>");
}

TEST_F(SampleTree, ValuesOnlyFormKeepsConfigurationBanks)
{
    std::ostringstream text;
    movra::xml::oxmlstream out(text, false);
    out.inlineText = true;
    // The values-only form drops every attribute but the name and leaves RAW (bank 5) and STAMP
    // (bank 7) out; LOG, left with no children, is still written as an empty folder.
    root->writeStructure(out, names, true);
    EXPECT_EQ(text.str(), "<folder name=\"$DEVICE\">\n"
                          "  <folder name=\"SYS\">\n"
                          "    <data name=\"NAME\">KV3</data>\n"
                          "  </folder>\n"
                          "  <data name=\"ARR\">1 2 3 4 5 6 7 8</data>\n"
                          "  <data name=\"CNT\">-1</data>\n"
                          "  <data name=\"TEMP\">21.5</data>\n"
                          "  <folder name=\"LOG\"/>\n"
                          "</folder>\n");
}

TEST_F(SampleTree, LookupAndValueForms)
{
    // The lookup form takes the path from the caller and writes linkid in decimal, 131088 =
    // 0x00020010; a folder writes nothing in this form.
    EXPECT_EQ(compact([&](auto& out) { cnt->writeLookup(out, ":$DEVICE:CNT"); }),
              "<data path=\":$DEVICE:CNT\" type=\"48\" bank=\"2\" size=\"1\" id=\"3\" "
              "linkid=\"131088\">-1</data>");
    EXPECT_EQ(compact([&](auto& out) { root->writeLookup(out, ":$DEVICE"); }), "");
    EXPECT_EQ(compact([&](auto& out) { name->writeValue(out); }), "<data id=\"1\">KV3</data>");
    // An empty text still gives an element with both start and end tags.
    EXPECT_EQ(compact([&](auto& out) { name->setValueString(""), name->writeValue(out); }), "<data id=\"1\"></data>");
}

TEST_F(SampleTree, FolderRequestsMarkEveryItem)
{
    // The items fill their banks completely, so a write request on the root marks every byte of
    // every bank; the update request after it replaces those marks with 1.
    root->requestWrite();
    for (const auto& entry : banks)
        for (std::size_t i = 0; i < entry.second.data().size(); ++i)
            EXPECT_EQ(entry.second.state()[i], Bank::writeRequested) << entry.first << ":" << i;
    root->requestUpdate();
    EXPECT_EQ(state(stamp), Bank::updateRequested);
}

TEST_F(SampleTree, ValuesOnlyDocumentLoadsBackAndMarksForWriting)
{
    // Round trip: the values-only document is written, three values are changed, and loading
    // restores them and marks the loaded items for writing.
    const std::string document = compact([&](auto& out) { root->writeStructure(out, names, true); });
    name->setValueString("");
    cnt->setValueString("5");
    temp->setValueString("0");
    load(document);
    EXPECT_EQ(name->getValueString(), "KV3");
    EXPECT_EQ(cnt->getValueString(), "-1");
    EXPECT_EQ(temp->getValueString(), "21.5");
    EXPECT_EQ(state(name), Bank::writeRequested);
    EXPECT_EQ(state(temp), Bank::writeRequested);
    EXPECT_EQ(state(raw), Bank::clean); // not in the document
    EXPECT_EQ(state(stamp), Bank::clean);
}

TEST_F(SampleTree, LoadingSkipsWhatTheTreeDoesNotHave)
{
    testing::internal::CaptureStderr();
    // Expected: the unknown folder is skipped with one line on stderr, the unknown data element is
    // skipped together with its nested content, the empty CNT element is ignored, the unnamed
    // element is skipped, and ARR still loads.
    load("<folder name=\"$DEVICE\">"
         "<folder name=\"unknown\"><data name=\"x\">1</data><folder name=\"y\"/></folder>"
         "<data name=\"nothing\"><deep>9</deep></data>"
         "<data name=\"CNT\"/>"
         "<data>3</data>"
         "<data name=\"ARR\">8 7 6 5 4 3 2 1</data>"
         "</folder>");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "loading folder unknown\n");
    EXPECT_EQ(cnt->getValueString(), "-1");
    EXPECT_EQ(state(cnt), Bank::clean); // empty element: unchanged and unmarked
    EXPECT_EQ(arr->getValueString(), "8 7 6 5 4 3 2 1");
}

// An element of the other kind than the tree's node of that name is skipped whole, so the
// elements after it still land in the right folders.
TEST_F(SampleTree, LoadingKeepsDocumentAndTreeNestingInStep)
{
    testing::internal::CaptureStderr();
    // CNT given as a folder, SYS as data and LOG as data are each skipped with all their contents,
    // so the later CNT and SYS/NAME still load and STAMP keeps 0.
    load("<folder name=\"$DEVICE\">"
         "<folder name=\"CNT\"><data name=\"NAME\">wrong</data></folder>"
         "<data name=\"SYS\"/>"
         "<data name=\"LOG\"><data name=\"STAMP\">1</data></data>"
         "<data name=\"CNT\">12</data>"
         "<folder name=\"SYS\"><data name=\"NAME\">right</data></folder>"
         "</folder>");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(cnt->getValueString(), "12");
    EXPECT_EQ(name->getValueString(), "right");
    EXPECT_EQ(stamp->getValueString(), "0");
}

TEST_F(SampleTree, UnexpectedNodesFailLoading)
{
    // Text directly inside a folder, an element other than folder or data, and an element inside
    // data each throw "unexpected node".
    const char* bodies[] = {"<folder name=\"$DEVICE\">x<data name=\"CNT\">1</data></folder>",
                            "<folder name=\"$DEVICE\"><value name=\"CNT\">1</value></folder>",
                            "<folder name=\"$DEVICE\"><data name=\"CNT\">1<b/></data></folder>"};
    for (const char* body : bodies) {
        try {
            load(body);
            ADD_FAILURE() << body;
        } catch (const movra::xml::failure& e) {
            EXPECT_STREQ(e.what(), "unexpected node") << body;
        }
    }
}

// Reading a document sets nothing: a value that fails, before or after good ones, leaves
// every item as it was and unmarked.
TEST_F(SampleTree, AValueThatFailsLoadsNothing)
{
    const struct {
        const char* body;
        const char* failure;
    } cases[] = {
        {"<data name=\"CNT\">7</data><data name=\"TEMP\">warm</data>", "bad lexical cast"},
        {"<data name=\"TEMP\">warm</data><data name=\"CNT\">7</data>", "bad lexical cast"},
        {"<data name=\"CNT\">7</data><data name=\"ARR\">1 2 3</data>", "Array write size mismatch"},
        {"<data name=\"CNT\">7</data><data name=\"RAW\">0a1b2</data>", "Error hex data write: size should be 4 is 5"},
        {"<data name=\"CNT\">7</data><data name=\"CNT\">1<b/></data>", "unexpected node"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        try {
            // Each body holds one failing value, before or after a good CNT; stderr is captured
            // because the size and hex messages are printed there.
            load(std::string("<folder name=\"$DEVICE\">") + c.body + "</folder>");
            ADD_FAILURE() << c.body;
        } catch (const std::exception& e) {
            EXPECT_THAT(e.what(), ::testing::StartsWith(c.failure)) << c.body;
        }
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(cnt->getValueString(), "-1") << c.body;
        EXPECT_EQ(temp->getValueString(), "21.5") << c.body;
        EXPECT_EQ(arr->getValueString(), "1 2 3 4 5 6 7 8") << c.body;
        EXPECT_EQ(raw->getValueString(), "0a1b") << c.body;
        for (const auto& entry : banks)
            for (std::int32_t s : entry.second.state())
                ASSERT_EQ(s, Bank::clean) << c.body;
    }
}

// A value may come as a CDATA section, taken as it stands; a text longer than its item is cut
// to the item, as the device stores it.
TEST_F(SampleTree, CdataValuesAndLongTexts)
{
    // CDATA content is taken as it stands, '<' and double space included; NAME has 16 bytes, so
    // the 19-character text is cut to its first 16.
    load("<folder name=\"$DEVICE\"><data name=\"CNT\"><![CDATA[12]]></data>"
         "<folder name=\"SYS\"><data name=\"NAME\"><![CDATA[a<b  c]]></data></folder></folder>");
    EXPECT_EQ(cnt->getValueString(), "12");
    EXPECT_EQ(name->getValueString(), "a<b  c");
    EXPECT_EQ(state(cnt), Bank::writeRequested);
    load("<folder name=\"$DEVICE\"><folder name=\"SYS\"><data name=\"NAME\">0123456789abcdefXYZ</data>"
         "</folder></folder>");
    EXPECT_EQ(name->getValueString(), "0123456789abcdef");
}

TEST_F(SampleTree, FindChildUsesTheFirstOccurrenceOfAName)
{
    // A name resolves to its first index in `names` (4 for CNT), so the child with index 9 is
    // never found, neither here nor in `only`; only direct children are searched.
    names.push_back("CNT"); // index 9, a later duplicate
    auto* late = new Data<unsigned int>(banks, 0x30, 9, 2, 1, 4, 7);
    root->children.push_back(late);
    EXPECT_EQ(root->findChild("CNT", names), cnt);
    // Indexing children gives the entry itself, so the comparison is by address.
    EXPECT_EQ(root->findChild("SYS", names), &root->children[0]);
    EXPECT_EQ(root->findChild("NAME", names), nullptr); // not a direct child
    EXPECT_EQ(root->findChild("none", names), nullptr);

    Folder only(banks, 0xFF, 0, 0, 0, 0, 0);
    only.children.push_back(new Data<unsigned int>(banks, 0x30, 9, 2, 1, 4, 8));
    EXPECT_EQ(only.findChild("CNT", names), nullptr);
}

TEST_F(SampleTree, ChildListRefusesNullEntries)
{
    try {
        // The container throws on a null pointer instead of storing it.
        root->children.push_back(static_cast<FolderEntry*>(nullptr));
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Null pointer in 'push_back()'");
    }
}

// A tree decoded into fresh tables and installed whole keeps working on the installed banks.
TEST_F(SampleTree, TreeAndBanksMoveTogether)
{
    BankMap installed;
    std::unique_ptr<Folder> installedRoot;
    // The items keep referring to their banks, and writes through cnt land in installed's bank 2
    // at offset 16, so swapping the maps must leave each Bank at its address.
    installed.swap(banks);
    installedRoot.swap(root);
    EXPECT_TRUE(banks.empty());
    cnt->setValueString("99");
    std::uint8_t byte = 0;
    installed.at(2).readData(&byte, 16, 1);
    EXPECT_EQ(byte, 99);
    installedRoot->requestWrite();
    EXPECT_EQ(installed.at(2).state()[16], Bank::writeRequested);
}

} // namespace
