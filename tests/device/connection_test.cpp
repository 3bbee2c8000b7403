// Connecting a Device to the emulated device: the traffic of a connection, the decoded
// tree, login, recovery from link faults and the handling of malformed tables.

#include "tests/support/EmulatedDevice.h"
#include "tree/ConfigurationDecoder.h"

#include "movra/xml/oxmlstream.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

using namespace devicetest;
using kvel3emu::Fault;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::Pair;

namespace {

::testing::Environment* const adapter = ::testing::AddGlobalTestEnvironment(new AdapterEnvironment);

// Returns the decoded tree as XML text. The inner block ends the stream before the text is taken.
std::string structureXml(Device& device)
{
    std::ostringstream text;
    {
        movra::xml::oxmlstream out(text, true);
        device.writeStructure(out, false);
    }
    return text.str();
}

// The wake-up burst goes out just before a purge of the line. On a pseudo-terminal the purge
// also discards what the emulator has not read yet, so the burst shows whole or in part.
void expectWakeUpBefore(const kvel3emu::Frame& first)
{
    // At most 84 'x' bytes precede the first frame, and all of them must be 'x'.
    EXPECT_LE(first.noiseBefore.size(), 84u);
    EXPECT_EQ(first.noiseBefore, Bytes(first.noiseBefore.size(), 'x'));
}

// A Device with no port prints nothing when asked to connect, and stays disconnected.
TEST(DeviceConnection, ConnectWithoutPortDoesNothing)
{
    Device device;
    testing::internal::CaptureStdout();
    device.connect();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(device.isConnected());
    EXPECT_FALSE(device.ensureConnected());
}

TEST(DeviceConnection, SampleTablesGiveTheTreeIdsPathsAndLinkIds)
{
    EmulatedDevice emulated;
    emulated.model.setPartSize(5); // the name table in 5 parts, the structure in 4
    Device& device = emulated.device;
    ASSERT_TRUE(device.ensureConnected());

    // The first name is always reported as "$DEVICE".
    EXPECT_THAT(device.nameTable(), ElementsAre("$DEVICE", "SYS", "NAME", "CNT"));
    // The path table is ordered by path, so CNT comes before SYS:NAME.
    EXPECT_THAT(device.pathTable(), ElementsAre(Pair(":$DEVICE:CNT", "2"), Pair(":$DEVICE:SYS:NAME", "1")));
    EXPECT_TRUE(device.isLoggedIn());
    // Each linkid here carries the entry's bank, 3 and 2, in its upper half with zeros below.
    EXPECT_EQ(structureXml(device),
              "<folder name=\"$DEVICE\"><folder name=\"SYS\">"
              "<data name=\"NAME\" type=\"17\" bank=\"3\" size=\"16\" id=\"1\" linkid=\"0x00030000\">KVEL-EMU</data>"
              "</folder>"
              "<data name=\"CNT\" type=\"48\" bank=\"2\" size=\"1\" id=\"2\" linkid=\"0x00020000\">42</data>"
              "</folder>");
    FolderEntry* name = device.findEntry(":$DEVICE:SYS:NAME");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->size, 16u);
    EXPECT_EQ(name->bankNumber, 3);
}

TEST(DeviceConnection, ConnectTrafficIsWakeUpPingLoginTablesAndFirstRead)
{
    EmulatedDevice emulated;
    emulated.model.setPartSize(5);
    ASSERT_TRUE(emulated.device.ensureConnected());

    const auto frames = emulated.emulator.frames();
    ASSERT_FALSE(frames.empty());
    expectWakeUpBefore(frames[0]);

    std::vector<std::pair<int, Bytes>> traffic;
    for (const auto& s : emulated.sentFrom(0))
        traffic.emplace_back(s.command, s.command == 0x00 ? Bytes{} : s.payload);
    const Bytes keyWrite = {0x05, 0x00, 0x00, 0x08, 0x00, 0x00, 0x02, 0x42, 0xac, 0x11, 0x00, 0x02};
    // The order is ping, key write, mode write, status read, five name-table parts numbered 0 to
    // 4, four structure parts numbered 0 to 3, and then one read with a 4-byte range in bank 2 and
    // a 16-byte range in bank 3.
    EXPECT_THAT(traffic, ElementsAre(Pair(0x00, Bytes{}),                             // ping
                                     Pair(0x50, keyWrite),                            // login key
                                     Pair(0x50, Bytes{0x05, 0x00, 0x08, 0x01, 0x13}), // login mode
                                     Pair(0x40, Bytes{0x05, 0x00, 0x08, 0x01}),       // login status
                                     Pair(0x20, Bytes{0}), Pair(0x20, Bytes{1}), Pair(0x20, Bytes{2}),
                                     Pair(0x20, Bytes{3}), Pair(0x20, Bytes{4}), // name table
                                     Pair(0x10, Bytes{0}), Pair(0x10, Bytes{1}), Pair(0x10, Bytes{2}),
                                     Pair(0x10, Bytes{3}), // structure
                                     Pair(0x40, Bytes{0x02, 0x00, 0x00, 0x04, 0x03, 0x00, 0x00, 0x10})));
    EXPECT_EQ(emulated.sentFrom(0)[0].payload.size(), 16u);
}

TEST(DeviceConnection, KeyBytesNeverReachTracesOrFrameDumps)
{
    EmulatedDevice emulated;
    // The ping's reply comes twice, so the login key's exchange dumps an old reply; the key
    // write loses its first reply (its frame is dumped) and its retry is answered twice, so
    // the mode write dumps a reply that echoes the key.
    emulated.emulator.inject(Fault::twoReplies);
    emulated.emulator.inject(Fault::drop);
    emulated.emulator.inject(Fault::twoReplies);
    // Both streams are captured before connecting, so the traces and frame dumps provoked by the
    // faults can be searched.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    emulated.device.connect();
    // The key write of the next login is answered under the sequence byte of the request
    // before, echoing the key.
    emulated.emulator.inject(Fault::outOfSequence);
    emulated.device.login(adapterKey.data(), 0x11);
    emulated.device.writeHostKey(adapterKey.data());
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(emulated.device.isConnected());
    // Key bytes in traces are masked with "**" per byte.
    EXPECT_THAT(out, HasSubstr("LOGIN (0x13): **:**:**:**:**:**:**:**"));
    EXPECT_THAT(out, HasSubstr("HOSTKEY: **:**:**:**:**:**:**:**"));
    EXPECT_THAT(out, HasSubstr("MAC: **:**:**:**:**:**"));
    EXPECT_THAT(err, HasSubstr("last Tx packet was:"));
    EXPECT_THAT(err, HasSubstr("last Rx packet was:"));
    // The captured text must contain none of the searched byte pairs, in blank- or colon-separated
    // form.
    for (const std::string& text : {out, err}) {
        EXPECT_THAT(text, Not(HasSubstr("42 ac")));
        EXPECT_THAT(text, Not(HasSubstr("42:ac")));
    }
}

TEST(DeviceConnection, LoginModesFollowTheStoredKeys)
{
    kvel3emu::DeviceDescription description = kvel3emu::sampleDevice();
    EmulatedDevice emulated(description);
    // The device stores eight 0x77 bytes as its host key, so the adapter key is refused at connect
    // and the session stays in user mode.
    emulated.model.setHostKey(Bytes(8, 0x77)); // this PC is not known to the device
    Device& device = emulated.device;
    ASSERT_TRUE(device.ensureConnected());
    EXPECT_FALSE(device.isLoggedIn()) << "a refused login goes on in user mode";

    const Bytes admin = description.adminKey;
    device.login(admin.data(), 0x11);
    device.updateLoginStatus();
    EXPECT_TRUE(device.isLoggedIn());

    device.writeHostKey(adapterKey.data());
    // After this, the device stores the adapter key, which lets the reconnect below log in.
    EXPECT_EQ(emulated.model.storedHostKey(), adapterKey);

    device.logout();
    device.updateLoginStatus();
    EXPECT_FALSE(device.isLoggedIn());

    device.connect(); // logs in with the adapter key, which the device now stores
    EXPECT_TRUE(device.isLoggedIn());
}

TEST(DeviceConnection, RecoversFromADroppedAndALateReply)
{
    EmulatedDevice emulated;
    Device& device = emulated.device;
    ASSERT_TRUE(device.ensureConnected());
    const Bytes value = {0x10, 0x10, 0x03, 0x10};
    const auto counter = emulated.model.place(":$DEVICE:CNT");

    emulated.model.write(counter.bank, counter.address, value);
    // The first request gets no reply. The retry's reply gives the new value.
    emulated.emulator.inject(Fault::drop);
    device.requestUpdate("2");
    device.handleUpdateRequests();
    EXPECT_EQ(device.getValues({"2"}), "268636176");

    // The late reply arrives 150 ms after its request, and the device must still end up with the
    // value written before it.
    emulated.emulator.setLateDelay(std::chrono::milliseconds(150));
    emulated.emulator.inject(Fault::late);
    emulated.model.write(counter.bank, counter.address, Bytes{7, 0, 0, 0});
    device.requestUpdate("2");
    device.handleUpdateRequests();
    EXPECT_EQ(device.getValues({"2"}), "7");
    // The retry's own reply comes after the late one; the next exchange skips it.
    emulated.model.write(counter.bank, counter.address, Bytes{8, 0, 0, 0});
    device.requestUpdate("2");
    device.handleUpdateRequests();
    EXPECT_EQ(device.getValues({"2"}), "8");
    EXPECT_TRUE(device.isConnected());
}

TEST(DeviceConnection, SilentDeviceGoesStaleThenDisconnectsThenReadsOutAgain)
{
    EmulatedDevice emulated;
    Device& device = emulated.device;
    ASSERT_TRUE(device.ensureConnected());
    FolderEntry* counter = device.findEntry(":$DEVICE:CNT");
    // generation() changes when the tree is dropped, and the comparison below relies on that.
    const std::uint64_t generation = device.generation();
    const auto place = emulated.model.place(":$DEVICE:CNT");

    emulated.emulator.inject(Fault::silence, 1000);
    emulated.model.write(place.bank, place.address, Bytes{9, 0, 0, 0});
    device.requestUpdate("2");
    device.handleUpdateRequests(); // four time-outs: the old value stays
    EXPECT_TRUE(device.isConnected());
    EXPECT_EQ(device.getValueText(counter), "42");

    device.requestUpdate("2");
    device.handleUpdateRequests(); // the sixth error in a row ends the link
    EXPECT_FALSE(device.isConnected());
    EXPECT_NE(device.generation(), generation);
    // getValueText on an entry pointer taken before the disconnect gives empty text.
    EXPECT_EQ(device.getValueText(counter), "") << "an entry of the dropped tree is not used";
    EXPECT_EQ(device.findEntry(":$DEVICE:CNT"), nullptr);

    emulated.emulator.clearFaults();
    const std::size_t before = emulated.emulator.frameCount();
    ASSERT_TRUE(device.ensureConnected());
    EXPECT_EQ(device.getValues({"2"}), "9");
    const auto frames = emulated.emulator.frames();
    ASSERT_GT(frames.size(), before);
    expectWakeUpBefore(frames[before]);
    // The first frame of the reconnect follows the wake-up burst and is a ping (0x00).
    EXPECT_EQ(sent(frames[before]).command, 0x00) << "woken and pinged again";
}

TEST(DeviceConnection, DeviceThatAnswersNothingIsNotConnected)
{
    EmulatedDevice emulated;
    // Every request of the connect goes unanswered, so login, the name table read and the connect
    // itself all fail with the traces checked below.
    emulated.emulator.inject(Fault::silence, 1000);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(emulated.device.ensureConnected());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_THAT(out, HasSubstr("MAC login not successful"));
    EXPECT_THAT(out, HasSubstr("****** ERROR readStrings()"));
    EXPECT_THAT(out, HasSubstr("********* Unable to connected *********"));
}

// Tables that the host must refuse: each leaves the device disconnected with a trace.
struct MalformedCase {
    // what names the case and its test. names, when not empty, replaces the sample name table.
    // structure is the structure table served. trace is a text that must appear in the captured
    // output.
    const char* what;
    Bytes names;
    Bytes structure;
    const char* trace;
};

class MalformedTables : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedTables, LeaveTheDeviceDisconnected)
{
    const MalformedCase& c = GetParam();
    EmulatedDevice emulated;
    // An empty `names` keeps the sample name table.
    if (!c.names.empty())
        emulated.model.setNameTable(c.names);
    emulated.model.setStructure(c.structure);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(emulated.device.ensureConnected());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_THAT(out, HasSubstr(c.trace));
    // A refused table leaves both tables empty and no root folder.
    EXPECT_TRUE(emulated.device.pathTable().empty());
    EXPECT_TRUE(emulated.device.itemTable().empty());
    EXPECT_EQ(emulated.device.rootFolder(), nullptr);
}

// Each folder header is type 0xFF, name index 0, bank 0 and one child, so `depth` folders nest
// inside each other. A single item closes the chain: type 0x30, name index 0, bank 2, size 1.
Bytes nestedFolders(int depth)
{
    Bytes bytes;
    for (int i = 0; i < depth; ++i)
        bytes.insert(bytes.end(), {0xFF, 0x00, 0x00, 0x01});
    bytes.insert(bytes.end(), {0x30, 0x00, 0x02, 0x01});
    return bytes;
}

// 0x40 items take 8 bytes per element, so 255 elements make 2040 bytes. Forty of them come to
// 81600 bytes, more than the 65536 a bank can hold.
Bytes overfullBank()
{
    Bytes bytes = {0xFF, 0x00, 0x00, 40};
    for (int i = 0; i < 40; ++i)
        bytes.insert(bytes.end(), {0x40, 0x00, 0x02, 0xFF}); // 40 x 2040 bytes in bank 2
    return bytes;
}

const Bytes sampleNames = {3, 'A', 'B', 'C', 3, 'S', 'Y', 'S', 4, 'N', 'A', 'M', 'E', 3, 'C', 'N', 'T'};

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedTables,
    ::testing::Values(
        MalformedCase{"unknown type code",
                      {},
                      {0xFF, 0x00, 0x00, 0x02, 0x11, 0x02, 0x03, 0x10, 0x70, 0x03, 0x02, 0x01},
                      "unknown type code"},
        MalformedCase{"name index out of range", {}, {0xFF, 0x00, 0x00, 0x01, 0x30, 0x09, 0x02, 0x01}, "name index 9"},
        MalformedCase{"truncated entry", {}, {0xFF, 0x00, 0x00, 0x01, 0x30, 0x03}, "runs past the end"},
        MalformedCase{
            "folder count past the data", {}, {0xFF, 0x00, 0x00, 0x05, 0x30, 0x03, 0x02, 0x01}, "runs past the end"},
        MalformedCase{"empty structure", {}, {}, "runs past the end"},
        MalformedCase{"first entry not a folder", {}, {0x30, 0x00, 0x02, 0x01}, "not a folder"},
        MalformedCase{"nesting too deep", {}, nestedFolders(100), "nested deeper"},
        MalformedCase{"bank past 64 KiB", {}, overfullBank(), "past 64 KiB"},
        MalformedCase{"no names at all", Bytes{0x09, 'x'}, {0xFF, 0x00, 0x00, 0x00}, "name index 0"}),
    [](const ::testing::TestParamInfo<MalformedCase>& param) {
        // Test names allow only letters, digits and '_'. For example, "bank past 64 KiB" becomes
        // "bank_past_64_KiB".
        std::string name = param.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(DeviceConnection, EndlessPartsEndTheReadOut)
{
    EmulatedDevice emulated;
    // Every part reply claims that another part follows. The read-out stops at 256 name-table
    // requests.
    emulated.model.setEndlessParts(true);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(emulated.device.ensureConnected());
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("more than 256 parts"));
    const auto frames = emulated.sentFrom(0);
    const auto parts = std::count_if(frames.begin(), frames.end(), [](const Sent& s) { return s.command == 0x20; });
    EXPECT_EQ(parts, 256);
}

TEST(DeviceConnection, StructureReplyCodeErrorCountsAsFailures)
{
    EmulatedDevice emulated;
    emulated.model.setStructure(Bytes{0xFF, 0x00, 0x00, 0x00});
    emulated.model.setPartSize(4);
    // Every structure request is answered with reply code 0x13. The read-out tries ten times
    // before failing.
    emulated.emulator.setHandler(0x10, [](const kvel3emu::Request&) { return kvel3emu::Reply{0x13, {}}; });
    testing::internal::CaptureStdout();
    EXPECT_FALSE(emulated.device.ensureConnected());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_THAT(out, HasSubstr("Device::readConfiguration(0, data) - reply error\n code = 0x13\n"));
    EXPECT_THAT(out, HasSubstr("****** ERROR readConfiguration()"));
    const auto frames = emulated.sentFrom(0);
    EXPECT_EQ(std::count_if(frames.begin(), frames.end(), [](const Sent& s) { return s.command == 0x10; }), 10);
}

// --- decoding without a line ---

TEST(NameTable, SplitsEntriesAndDropsOneThatRunsPastTheData)
{
    // The first entry is reported as "$DEVICE" whatever its bytes. An entry whose length byte runs
    // past the data (5 with only 2 bytes left) is dropped. A zero-length first entry still becomes
    // "$DEVICE". Empty input gives an empty list.
    EXPECT_THAT(splitNameTable(std::string("\x03"
                                           "ABC"
                                           "\x02"
                                           "XY",
                                           7)),
                ElementsAre("$DEVICE", "XY"));
    EXPECT_THAT(splitNameTable(std::string("\x03"
                                           "ABC"
                                           "\x05"
                                           "XY",
                                           7)),
                ElementsAre("$DEVICE"));
    EXPECT_THAT(splitNameTable(std::string("\x00\x01Q", 3)), ElementsAre("$DEVICE", "Q"));
    EXPECT_TRUE(splitNameTable("").empty());
}

TEST(ConfigurationDecoding, DuplicatePathsKeepTheLaterIdAndBothItems)
{
    const std::vector<std::string> names = {"$DEVICE", "X"};
    ConfigurationDecoder decoder(names);
    // Two items both named by index 1 ("X") in bank 2: one of type 0x30 and one of type 0x20.
    const std::string description("\xFF\x00\x00\x02"
                                  "\x30\x01\x02\x01"
                                  "\x20\x01\x02\x01",
                                  12);
    std::unique_ptr<Folder> root = decoder.decode(description);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->children.size(), 2u);
    // The path keeps only the later id, 2.
    EXPECT_THAT(decoder.pathToId, ElementsAre(Pair(":$DEVICE:X", "2")));
    EXPECT_EQ(decoder.idToEntry.size(), 2u);
    EXPECT_EQ(decoder.idToEntry["1"]->offset, 0u);
    // Both items stay in the id table. The 0x30 item takes 4 bytes, so the second starts at offset
    // 4.
    EXPECT_EQ(decoder.idToEntry["2"]->offset, 4u);
}

} // namespace
