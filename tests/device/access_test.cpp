// Data access on a Device connected to the emulated device: range frames and their
// budgets, replies of the wrong length, lookups, value texts, status and configuration load.

#include "tests/support/EmulatedDevice.h"

#include "movra/xml/failure.h"
#include "movra/xml/ixmlstream.h"
#include "movra/xml/oxmlstream.h"

#include <boost/lexical_cast.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <sstream>

using namespace devicetest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;

namespace {

::testing::Environment* const adapter = ::testing::AddGlobalTestEnvironment(new AdapterEnvironment);

// Builds the four-byte range header that read (0x40) and write (0x50) frames carry: bank, address
// high byte, address low byte, length. The casts keep only the low 8 bits of bank and length. For
// example, range(1, 300, 4) gives {1, 1, 44, 4}.
Bytes range(int bank, unsigned address, unsigned length)
{
    return {std::uint8_t(bank), std::uint8_t(address >> 8), std::uint8_t(address), std::uint8_t(length)};
}

// Concatenates the parts in the order given. The tests use it to build the expected payload of a
// frame that holds several range headers, or a header followed by its data bytes.
Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Gives `count` copies of `value` separated by single blanks, which is the form an array item
// takes in getValues and setValue. For example, numbers(3, 7) is "7 7 7". A count of zero gives
// the empty string.
std::string numbers(int count, int value)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i ? " " : "") + std::to_string(value);
    return text;
}

// Builds an emulated device from a description, the sample device unless a subclass passes
// another. SetUp asserts the connection, so no test body runs against a device that failed to
// connect.
class Connected : public ::testing::Test {
protected:
    explicit Connected(const kvel3emu::DeviceDescription& description = kvel3emu::sampleDevice())
        : emulated(description), device(emulated.device)
    {}
    void SetUp() override { ASSERT_TRUE(device.ensureConnected()); }

    // Declared before the reference below because members are initialized in declaration order,
    // and `device` binds to `emulated.device`.
    EmulatedDevice emulated;
    Device& device;
};

using SampleDevice = Connected;

// On the wire, each 0x10 of the stored bytes is followed by an extra 0x1B, while 0x03 passes
// unchanged. That is the sequence searched for in the last frame. Reading back, 0x10101010 is
// 269488144 and four 0xFF bytes read as -1, so the counter is signed.
TEST_F(SampleDevice, StuffedValuesRoundTrip)
{
    // Bank and address of the counter in the emulated memory, so the test can read and write its
    // bytes directly.
    const auto counter = emulated.model.place(":$DEVICE:CNT");
    std::size_t mark = emulated.emulator.frameCount();
    device.setValue("2", "268636176"); // 0x10031010
    device.handleWriteRequests();
    // The bytes are stored least significant first: 0x10031010 becomes 10 10 03 10.
    EXPECT_EQ(emulated.model.read(counter.bank, counter.address, 4), (Bytes{0x10, 0x10, 0x03, 0x10}));
    const auto frames = emulated.emulator.frames();
    ASSERT_GT(frames.size(), mark);
    // The write frame must be the last frame sent since the mark, because nothing else runs
    // between the write and this check.
    const Bytes& wire = frames.back().wire;
    const Bytes stuffed = {0x10, 0x1B, 0x10, 0x1B, 0x03, 0x10, 0x1B};
    EXPECT_NE(std::search(wire.begin(), wire.end(), stuffed.begin(), stuffed.end()), wire.end());

    emulated.model.write(counter.bank, counter.address, Bytes{0x10, 0x10, 0x10, 0x10});
    device.requestUpdates({"2"});
    device.handleUpdateRequests();
    EXPECT_EQ(device.getValues({"2"}), "269488144");
    emulated.model.write(counter.bank, counter.address, Bytes{0xFF, 0xFF, 0xFF, 0xFF});
    device.requestUpdates({"2"});
    device.handleUpdateRequests();
    EXPECT_EQ(device.getValues({"2"}), "-1");
}

// A device with one item of each kind that a recording row writes differently.
class RowDevice : public Connected {
protected:
    // Items are listed as name, type, bank, size and initial values. The tests address them as ids
    // 1 to 5 in the order they are listed: TEXT, ARRAY, CODE, COUNT, FLAGS.
    RowDevice()
        : Connected(kvel3emu::parseDeviceText("folder $DEVICE {\n"
                                              "  item TEXT 0x11 3 24\n"
                                              "  item ARRAY 0x51 1 3 1.5 -2 3.25\n"
                                              "  item CODE 0x12 2 4 0a1b2c3d\n"
                                              "  item COUNT 0x40 1 1 1234567890123\n"
                                              "  item FLAGS 0x00 1 2 true false\n"
                                              "}\n"))
    {}
};

// A row's text value comes back from it as one word: texts that would not are quoted, every
// other value and every other text keeps its bytes.
TEST_F(RowDevice, RecordingRowsQuoteOnlyTheTextsThatWouldNotReadAsOneWord)
{
    // One full read-out first, so every item holds its described value before the text item is
    // changed.
    device.requestUpdateAll();
    device.handleUpdateRequests();
    // Each text paired with the word getValues must give. Empty texts, texts with a blank or tab,
    // and texts that start with a quote are quoted, with inner quotes and backslashes escaped. A
    // backslash or quote inside a text without blanks leaves it as it is.
    const struct {
        std::string text;
        std::string word;
    } cases[] = {
        {"plain", "plain"},
        {"", R"("")"},
        {"channel B", R"("channel B")"},
        {"tab\there", "\"tab\there\""},
        {" edges ", R"(" edges ")"},
        {R"("quoted")", R"("\"quoted\"")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(a\b c)", R"("a\\b c")"},
        {R"(a\b)", R"(a\b)"},
        {R"(in"side)", R"(in"side)"},
    };
    for (const auto& c : cases) {
        device.setValue("1", c.text);
        EXPECT_EQ(device.getValues({"1"}), c.word) << c.text;
        // The same word inside a row, between the 64-bit count and the three array elements, shows
        // that quoting does not depend on position.
        EXPECT_EQ(device.getValues({"4", "1", "2"}), "1234567890123 " + c.word + " 1.5 -2 3.25") << c.text;
    }
    device.setValue("1", "two words");
    // The row follows the order of the ids asked for, not the order of the items. The array and
    // the flags give one word per element, the code item gives its hex text, and the unknown id
    // 999 gives 0.
    EXPECT_EQ(device.getValues({"2", "3", "5", "1", "999"}), R"(1.5 -2 3.25 0a1b2c3d true false "two words" 0)");
}

// Items without elements, of every kind, and the values beside them that are words.
class EmptyItemsDevice : public Connected {
protected:
    // TEXT (id 3) and HEX (id 4) have elements. Ids 5 to 13 are the items of size zero, one of
    // each type.
    EmptyItemsDevice()
        : Connected(kvel3emu::parseDeviceText("folder $DEVICE {\n"
                                              "  item A 0x30 2 1 7\n"
                                              "  item C 0x30 2 1 9\n"
                                              "  item TEXT 0x11 3 4\n"
                                              "  item HEX 0x12 2 1 00\n"
                                              "  item ZERO 0x30 2 0\n"
                                              "  item FLAGS0 0x00 2 0\n"
                                              "  item INT80 0x10 2 0\n"
                                              "  item TEXT0 0x11 3 0\n"
                                              "  item HEX0 0x12 2 0\n"
                                              "  item INT160 0x20 2 0\n"
                                              "  item INT640 0x40 2 0\n"
                                              "  item FLOAT0 0x51 2 0\n"
                                              "  item DOUBLE0 0x60 2 0\n"
                                              "}\n"))
    {}
};

// An item without elements, whatever its kind, leaves no word in a row: its value, the empty
// text, stands between its blanks. An empty text of a text item with elements is a word.
TEST_F(EmptyItemsDevice, ItemsWithoutElementsLeaveNoWord)
{
    device.requestUpdateAll();
    device.handleUpdateRequests();
    // Id 3 has elements, so its empty text is later printed as "" and not as nothing.
    device.setValue("3", "");
    for (const char* empty : {"5", "6", "7", "8", "9", "10", "11", "12", "13"}) {
        SCOPED_TRACE(device.getPath(empty));
        // The empty value still gets its separators: "7", blank, "", blank, "9" gives two blanks
        // in a row.
        EXPECT_EQ(device.getValues({"1", empty, "2"}), "7  9");
        EXPECT_EQ(device.getValues({empty, "2"}), " 9");
        EXPECT_EQ(device.getValues({"1", empty}), "7 ");
        // Alone, an item without elements gives the empty string.
        EXPECT_EQ(device.getValues({empty}), "");
    }
    EXPECT_EQ(device.getValues({"1", "3", "2"}), R"(7 "" 9)");
    // The one-element hex item prints its zero byte as "00".
    EXPECT_EQ(device.getValues({"1", "4", "2"}), "7 00 9");
    // An unknown id in a row gives the word 0.
    EXPECT_EQ(device.getValues({"1", "999", "2"}), "7 0 9");
}

// Even with no byte requested, one read frame with an empty payload goes out.
TEST_F(SampleDevice, AnExchangeWithNothingMarkedStillSendsOneEmptyReadFrame)
{
    const std::size_t mark = emulated.emulator.frameCount();
    device.handleUpdateRequests();
    EXPECT_THAT(emulated.rangePayloads(0x40, mark), ElementsAre(Bytes{}));
}

TEST_F(SampleDevice, LookupsOfUnknownKeysFindNothingAndLeaveTheTablesAsTheyAre)
{
    // Sixteen zero bytes, the whole NAME item in bank 3, so its text is empty.
    emulated.model.write(3, 0, Bytes(16, 0)); // NAME becomes the empty text
    device.requestUpdateAll();
    device.handleUpdateRequests();
    const auto paths = device.pathTable();
    const auto items = device.itemTable();

    // The unknown id 999 gives 0, and the empty NAME text gives "".
    EXPECT_EQ(device.getValues({"2", "999", "1"}), "42 0 \"\"");
    EXPECT_EQ(device.getValues({"1", "2"}), "\"\" 42") << "an empty text is a word of its own";
    // "7" comes back as itself, while an unknown path and the empty text both resolve to the empty
    // id.
    EXPECT_THAT(device.resolveIds({":$DEVICE:CNT", "7", ":no:such:path", ""}), ElementsAre("2", "7", "", ""));
    EXPECT_EQ(device.findEntry(":a:first"), nullptr);
    // Requests, path requests and writes naming unknown ids or paths must not add rows to either
    // table, as the two comparisons below check.
    device.requestUpdates({"999", ""});
    device.requestUpdatesByPath({":x", ":a:second"});
    device.setValue("999", "1");
    EXPECT_EQ(device.pathTable(), paths);
    EXPECT_EQ(device.itemTable(), items);

    // The empty id still names the first unregistered path looked up, in path order.
    EXPECT_EQ(device.getPath(""), ":a:first");
    EXPECT_EQ(device.getPath("2"), ":$DEVICE:CNT");
    // An id absent from the tables has the empty path.
    EXPECT_EQ(device.getPath("5"), "");
    // Until the tables are built anew.
    device.disconnect();
    EXPECT_EQ(device.getPath(""), "");
}

// The inner block destroys the stream before text.str() is read, so anything written on
// destruction is included. The datetime may carry a six-digit fraction. Mode is "admin" because
// the sample device accepts the login.
TEST_F(SampleDevice, WriteStatusGivesTheAttributesInOrder)
{
    std::ostringstream text;
    {
        movra::xml::oxmlstream out(text, true);
        device.writeStatus(out);
    }
    const std::regex expected("<deviceStatus status=\"connected\" port=\"" + emulated.emulator.slavePath() +
                              "\" datetime=\"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d{6})?\" mode=\"admin\" "
                              "host_version=\"1.4.2.1653\" host_date=\"2011-02-01\"/>");
    EXPECT_TRUE(std::regex_match(text.str(), expected)) << text.str();
}

TEST_F(SampleDevice, LoginStatusOtherThanOneIsUserMode)
{
    // Any read (0x40) now answers with status byte 2. Only 1 counts as logged in.
    emulated.emulator.setHandler(0x40, [](const kvel3emu::Request&) { return kvel3emu::Reply{0x41, {2}}; });
    device.updateLoginStatus();
    EXPECT_FALSE(device.isLoggedIn());
}

// Return codes as observed: 0 on success, 101 when the reply has the wrong size or code, and 200
// once disconnected.
TEST_F(SampleDevice, DirectAccessChecksReplyCodeAndSize)
{
    const EntryDescription status(0x12, 5, 8, 1);
    std::uint8_t byte = 0;
    EXPECT_EQ(device.readValueDirect(status, &byte), 0);
    EXPECT_EQ(byte, 1);

    // Two bytes answer a one-byte read, so the reply size does not match the request.
    emulated.emulator.setHandler(0x40, [](const kvel3emu::Request&) { return kvel3emu::Reply{0x41, {1, 2}}; });
    EXPECT_EQ(device.readValueDirect(status, &byte), 101);
    // The write's reply carries code 0x42, which the write does not accept.
    emulated.emulator.setHandler(0x50, [](const kvel3emu::Request&) { return kvel3emu::Reply{0x42, {}}; });
    EXPECT_EQ(device.writeValueDirect(status, &byte), 101);

    device.disconnect();
    EXPECT_EQ(device.readValueDirect(status, &byte), 200);
    EXPECT_EQ(device.writeValueDirect(status, &byte), 200);
}

// getId and doPing are called with the device mutex held. The recursive mutex lets the same thread
// take it again inside the calls.
TEST_F(SampleDevice, DiagnosticCommands)
{
    const std::size_t mark = emulated.emulator.frameCount();
    {
        boost::recursive_mutex::scoped_lock lock(device.mutex);
        EXPECT_EQ(device.getId({"ab", ""}), 0);
        EXPECT_EQ(device.doPing(5), 0);
    }
    EXPECT_TRUE(device.ping(0));
    EXPECT_EQ(device.readValues(), 0);
    const auto frames = emulated.sentFrom(mark);
    // The four frames are getId, doPing(5), ping(0) and readValues. Only the first, second and
    // fourth are inspected.
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0].command, 0x30);
    // The ids "ab" and the empty text go out as 'a', 'b' followed by two zero bytes.
    EXPECT_EQ(frames[0].payload, (Bytes{'a', 'b', 0, 0}));
    EXPECT_EQ(frames[1].payload.size(), 5u);
    EXPECT_EQ(frames[3].command, 0x40);
    // readValues asks for 64 bytes from bank 0, address 0.
    EXPECT_EQ(frames[3].payload, range(0, 0, 64));

    device.disconnect();
    // While disconnected, every call returns 200 without sending anything.
    boost::recursive_mutex::scoped_lock lock(device.mutex);
    EXPECT_EQ(device.getId({}), 200);
    EXPECT_EQ(device.doPing(1), 200);
    EXPECT_EQ(device.readValues(), 200);
    std::string data;
    EXPECT_EQ(device.readStrings(0, data), 200);
    EXPECT_EQ(device.readConfiguration(0, data), 200);
}

TEST_F(SampleDevice, AValueTextThatDoesNotConvertStoresNothing)
{
    const std::size_t mark = emulated.emulator.frameCount();
    // The conversion throws before anything is marked, so the value stays 42 and any write frame
    // that follows is empty.
    EXPECT_THROW(device.setValue("2", "12x"), boost::bad_lexical_cast);
    device.handleWriteRequests();
    EXPECT_EQ(device.getValues({"2"}), "42");
    for (const Bytes& payload : emulated.rangePayloads(0x50, mark))
        EXPECT_TRUE(payload.empty());
}

// Wraps the body in the XML declaration and the configuration envelope element that loadValues
// expects to be inside.
std::string uploadDocument(const std::string& body)
{
    return "<?xml version=\"1.0\"?><ventaro-config version=\"2.1\">" + body + "</ventaro-config>";
}

// Reads up to the content of the envelope, as the upload does.
void openEnvelope(movra::xml::ixmlstream& in)
{
    // Skips the document node when there is one, then consumes the envelope's opening tag.
    // ASSERT_TRUE in a void function only returns early from it.
    if (in.peek() && in.peek()->type() == movra::xml::code::document)
        in.drop();
    movra::xml::attributemap attributes;
    ASSERT_TRUE(in.expectTag("ventaro-config", attributes));
}

TEST_F(SampleDevice, LoadValuesSetsAndWritesTheConfiguration)
{
    std::istringstream text(
        uploadDocument("<folder name=\"$DEVICE\"><folder name=\"SYS\"><data name=\"NAME\">renamed</data></folder>"
                       "<data name=\"CNT\">-7</data></folder>"));
    movra::xml::ixmlstream in(text);
    openEnvelope(in);
    device.loadValues(in);
    device.handleWriteRequests();
    // -7 is stored as the four-byte two's complement F9 FF FF FF, least significant byte first.
    EXPECT_EQ(emulated.model.read(2, 0, 4), (Bytes{0xF9, 0xFF, 0xFF, 0xFF}));
    const Bytes name = emulated.model.read(3, 0, 8);
    // The new name is followed by a zero byte in the stored text.
    EXPECT_EQ(std::string(name.begin(), name.end()), std::string("renamed\0", 8));
}

// The failure text that loading the envelope's body raises.
std::string loadFailure(Device& device, const std::string& body)
{
    std::istringstream text(uploadDocument(body));
    movra::xml::ixmlstream in(text);
    openEnvelope(in);
    try {
        device.loadValues(in);
    } catch (const movra::xml::failure& e) {
        return e.what();
    }
    return "no failure";
}

TEST_F(SampleDevice, LoadValuesRefusesAMissingRootOrTree)
{
    // A data element with no root folder around it is refused while connected. After disconnect
    // there is no tree at all, so even a proper root is refused.
    EXPECT_EQ(loadFailure(device, "<data name=\"CNT\">1</data>"), "missing root folder");
    device.disconnect();
    EXPECT_EQ(loadFailure(device, "<folder name=\"$DEVICE\"></folder>"), "no root node");
}

// 60 one-byte items in bank 1.
class SmallItems : public Connected {
protected:
    SmallItems() : Connected(flatDevice(60, 0x10, 1)) {}
};

// Ids 1, 3, …, 51 sit at addresses 0, 2, …, 50, so no two are adjacent and each needs its own
// range. 26 ranges of 4 bytes split into 25 (100 bytes) plus 1.
TEST_F(SmallItems, ReadFramesCarryAtMost25Ranges)
{
    std::vector<std::string> ids;
    for (int i = 1; i <= 52; i += 2)
        ids.push_back(std::to_string(i)); // 26 separate bytes
    const std::size_t mark = emulated.emulator.frameCount();
    device.requestUpdates(ids);
    device.handleUpdateRequests();
    const auto frames = emulated.rangePayloads(0x40, mark);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].size(), 100u);
    EXPECT_EQ(Bytes(frames[0].begin(), frames[0].begin() + 8), join({range(1, 0, 1), range(1, 2, 1)}));
    EXPECT_EQ(frames[1], range(1, 50, 1));
}

// A separate four-item device with a read-only span. The write of 6 to id 2 is answered with the
// old byte 0, which the host keeps, so both the host and the model show 5 0.
TEST_F(SmallItems, ReadOnlyBytesEchoTheirOldValue)
{
    kvel3emu::DeviceDescription description = flatDevice(4, 0x10, 1);
    description.readOnly.push_back({1, 1, 2});
    EmulatedDevice other(description);
    ASSERT_TRUE(other.device.ensureConnected());
    other.device.setValue("1", "5");
    other.device.setValue("2", "6");
    other.device.handleWriteRequests();
    EXPECT_EQ(other.device.getValues({"1", "2"}), "5 0");
    EXPECT_EQ(other.model.read(1, 0, 2), (Bytes{5, 0}));
}

// One item of 101 bytes in bank 1.
class LongItem : public Connected {
protected:
    LongItem() : Connected(flatDevice(1, 0x10, 101)) {}
};

// 101 bytes are asked for as 100 and then 1.
TEST_F(LongItem, ReadFramesCarryAtMost100Bytes)
{
    const std::size_t mark = emulated.emulator.frameCount();
    device.requestUpdate("1");
    device.handleUpdateRequests();
    EXPECT_THAT(emulated.rangePayloads(0x40, mark), ElementsAre(range(1, 0, 100), range(1, 100, 1)));
}

// The 100-byte limit includes the 4-byte range header, so the first frame carries 96 data bytes
// and the second the remaining 4.
TEST_F(LongItem, WriteFramesCarryAtMost100PayloadBytes)
{
    EmulatedDevice other(flatDevice(1, 0x10, 100));
    ASSERT_TRUE(other.device.ensureConnected());
    const std::size_t mark = other.emulator.frameCount();
    other.device.setValue("1", numbers(100, 3));
    other.device.handleWriteRequests();
    const auto frames = other.rangePayloads(0x50, mark);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], join({range(1, 0, 96), Bytes(96, 3)}));
    EXPECT_EQ(frames[1], join({range(1, 96, 4), Bytes(4, 3)}));
    EXPECT_EQ(other.model.read(1, 0, 100), Bytes(100, 3));
}

// A write whose second frame gets no answer: the first frame's bytes have reached the device
// and the rest has not, the caller is told, and the unsent bytes wait for no later write but
// are read back from the device instead.
TEST(HalfWayWrite, IsReportedAndLeavesNothingToSend)
{
    EmulatedDevice other(flatDevice(1, 0x10, 100));
    ASSERT_TRUE(other.device.ensureConnected());
    const Bytes before = other.model.read(1, 0, 100);
    int writeFrames = 0;
    other.emulator.setHandler(0x50, [&](const kvel3emu::Request& request) -> std::optional<kvel3emu::Reply> {
        if (writeFrames++ > 0)
            return std::nullopt;
        const Bytes& p = request.payload; // one range: bank, address, length, bytes
        const Bytes data(p.begin() + 4, p.end());
        // The address is sent high byte first.
        other.model.write(p[0], unsigned(p[1]) << 8 | p[2], data);
        return kvel3emu::Reply{0x41, data};
    });
    other.device.setValue("1", numbers(100, 3));
    EXPECT_FALSE(other.device.handleWriteRequests());
    Bytes expected(96, 3);
    expected.insert(expected.end(), before.begin() + 96, before.end());
    // The first 96 bytes are 3, and the last four keep their earlier contents.
    EXPECT_EQ(other.model.read(1, 0, 100), expected);
    const std::vector<std::int32_t>& state = other.device.bankImages().at(1).state();
    // None of the 100 bytes stays marked for writing. The four unsent ones are marked to be read
    // back.
    EXPECT_EQ(std::count(state.begin(), state.end(), Bank::writeRequested), 0);
    EXPECT_EQ(std::count(state.begin(), state.end(), Bank::updateRequested), 4);

    // Restores the model's own handling of the emulator's requests.
    other.model.attach(other.emulator);
    const std::size_t mark = other.emulator.frameCount();
    EXPECT_TRUE(other.device.handleWriteRequests());
    // Nothing is left to write, so the exchange sends a single empty write frame.
    EXPECT_THAT(other.rangePayloads(0x50, mark), ElementsAre(Bytes{}));
    other.device.handleUpdateRequests();
    std::string held;
    for (std::uint8_t byte : expected)
        held += (held.empty() ? "" : " ") + std::to_string(int(std::int8_t(byte)));
    EXPECT_EQ(other.device.getValues({"1"}), held);
}

TEST_F(LongItem, ALongerReplyFillsOnlyTheBytesItsFrameAskedFor)
{
    // Three extra bytes arrive behind every read reply, but only the bytes each frame asked for
    // are filled, so all 101 still read 7.
    emulated.model.write(1, 0, Bytes(101, 7));
    emulated.model.setReadReplyAdjust(3); // three 0xEE behind every read reply
    device.requestUpdate("1");
    device.handleUpdateRequests();
    EXPECT_EQ(device.getValues({"1"}), numbers(101, 7));
}

TEST_F(LongItem, AShorterReplyLeavesTheRestMarked)
{
    emulated.model.write(1, 0, Bytes(101, 9));
    // Each read reply now comes two bytes short. The bytes it left out, 98 to 100, stay marked and
    // go out as one range in the next exchange.
    emulated.model.setReadReplyAdjust(-2);
    device.requestUpdate("1");
    device.handleUpdateRequests();
    emulated.model.setReadReplyAdjust(0);
    const std::size_t mark = emulated.emulator.frameCount();
    device.handleUpdateRequests();
    EXPECT_THAT(emulated.rangePayloads(0x40, mark), ElementsAre(range(1, 98, 3)));
    EXPECT_EQ(device.getValues({"1"}), numbers(101, 9));
}

} // namespace
