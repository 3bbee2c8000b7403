// Control bytes against the server binary: whatever bytes the device holds in a folder name
// or a text value, every document the server writes stays well formed for a standard XML
// parser (expat) and for our own reader; requests that would bring such bytes in are refused.
#include "MeasureServer.h"
#include "RecorderWait.h"
#include "ReplyChecks.h"
#include "tests/support/HttpClient.h"
#include "tests/support/MeasurementBodies.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/ServerProcess.h"

#include <expat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <regex>

using ::testing::HasSubstr;

namespace {

// Whether expat reads the whole document without an error; the error otherwise.
std::string expatError(const std::string& document)
{
    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr), XML_ParserFree);
    if (XML_Parse(parser.get(), document.data(), static_cast<int>(document.size()), XML_TRUE) == XML_STATUS_OK)
        return std::string();
    return XML_ErrorString(XML_GetErrorCode(parser.get())) + std::string(" at column ") +
           std::to_string(XML_GetCurrentColumnNumber(parser.get()));
}

// The sample device with an escape byte in a text value and a 0x01 in a folder name.
boost::filesystem::path writeControlDevice(const ScratchDir& scratch)
{
    std::string device = readBytes(systemDeviceFile());
    device.replace(device.find("folder MEASURE"), 14, "folder MEA\x01SURE");
    device.replace(device.find("KV3-EMU"), 7,
                   "KV3\x1b"
                   "EMU");
    return scratch.write("control.dev", device);
}

TEST(ControlBytes, EveryDocumentStaysWellFormedWhateverTheDeviceHolds)
{
    ScratchDir scratch;
    MeasureServer machine({"--device", writeControlDevice(scratch).string()});
    HttpClient client = machine.client();

    const std::string voltage = ":$DEVICE:MEA\x01SURE:VOLTAGE";
    // The recorder does not connect the device itself.
    ASSERT_THAT(client.get("/dev/update.xml").body, HasSubstr("status=\"connected\""));
    client.post("/dev/logger.xml", "action=start&interval=20&samples=2&2&" + voltage);
    const std::string listing = waitUntilIdle(client);
    std::smatch name;
    ASSERT_TRUE(std::regex_search(listing, name, std::regex("<logfiles name=\"([0-9]{8}T[0-9]{6})\"")));

    // The download's file name is made of device values too.
    const HttpReply configuration = httpExchange(machine.port, "GET", "/dev/config/device.xml");
    EXPECT_EQ(configuration.header("Content-Disposition"), "attachment; filename=\"KV3_EMU_config_SN-000123.xml\"");

    const std::pair<const char*, std::string> documents[] = {
        {"structure", client.get("/dev/structure.xml").body},
        {"update", client.get("/dev/update.xml?2").body},
        {"lookup", client.post("/dev/lookup.xml", voltage).body},
        {"configuration", configuration.body},
        {"logger", listing},
        {"zdat", client.get("/dev/logfiles/" + name[1].str() + ".zdat").body},
    };
    for (const auto& document : documents) {
        EXPECT_EQ(expatError(document.second), "") << document.first << ": " << document.second;
        EXPECT_TRUE(wellFormed(document.second)) << document.first;
    }
    // The bytes become "?", the rest of the text stays.
    EXPECT_THAT(documents[0].second, HasSubstr("<folder name=\"MEA?SURE\">"));
    EXPECT_THAT(documents[1].second, HasSubstr("<data id=\"2\">KV3?EMU</data>"));
    EXPECT_THAT(documents[5].second, HasSubstr("<value path=\":$DEVICE:MEA?SURE:VOLTAGE\"/>"));
    EXPECT_EQ(countOf(documents[5].second, "KV3?EMU 1.5 2.5 3.5 4.5</row>"), 2);
    // The download takes the log files as they stand; the general copy gives the same bytes.
    EXPECT_EQ(documents[5].second, wholeZdatDocument(machine.sandbox.root() / "logfiles" / name[1].str()));
}

TEST(ControlBytes, RequestsThatWouldBringThemInAreRefused)
{
    MeasureServer machine({"--device", systemDeviceFile()});
    HttpClient client = machine.client();

    // The whole request fails, its good part too, and the page names the first refused value.
    const HttpReply written = client.post("/dev/write.xml", "11=chan\x1bnel&9=7&9\n*** forged=x\x01");
    EXPECT_EQ(written.status, 500u);
    EXPECT_THAT(written.body, HasSubstr("write refused: [11] the value holds a control character"));
    EXPECT_TRUE(machine.server->waitForError("write refused: [11] the value holds a control character"));
    // An id that would start a trace line of its own stays on the refusal's line.
    EXPECT_TRUE(machine.server->waitForError("write refused: [9\\x0A*** forged] the value holds a control character"));
    EXPECT_THAT(client.get("/dev/update.xml?9&11").body,
                HasSubstr("<data id=\"9\">-5</data><data id=\"11\">channel-A</data>"));

    std::string configuration = httpExchange(machine.port, "GET", "/dev/config/device.xml").body;
    configuration.replace(configuration.find(">channel-A<"), 11, ">chan\x01nel<");
    configuration.replace(configuration.find(">-5<"), 4, ">8<");
    const HttpReply upload =
        httpExchange(machine.port, "POST", "/dev/config/upload.xml", form({{"name=\"configfile\"", configuration}}),
                     "multipart/form-data; boundary=frontier");
    EXPECT_EQ(upload.body, refreshTo("../error.html"));
    EXPECT_TRUE(machine.server->waitForError("XML ERROR: control character in the document"));
    // Nothing of a refused document reaches the device.
    EXPECT_THAT(client.get("/dev/update.xml?9&11").body,
                HasSubstr("<data id=\"9\">-5</data><data id=\"11\">channel-A</data>"));
}

} // namespace
