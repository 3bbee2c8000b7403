// Values sent to the device by write.xml and by the configuration upload, in-process against
// the emulated device: each request is all or nothing, and its reply says whether the device
// took every value. Every case looks at what the emulated device holds afterwards.
#include "ReplyChecks.h"
#include "ServiceRig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

using ::testing::HasSubstr;

namespace {

const std::string urlEncoded = "application/x-www-form-urlencoded";
const std::string multipart = "multipart/form-data; boundary=frontier";

// What the device holds of the items the cases write, as "SETPOINT|LABEL|CODE|COUNTS":
// SETPOINT (id 9, 32 bits), LABEL (id 11, a text of 16), CODE (id 12, hex of 4 bytes) and
// COUNTS (id 7, two 16-bit elements).
std::string held(const ServiceRig& rig)
{
    const auto read = [&](const char* path) {
        const kvel3emu::DeviceModel::Place place = rig.model.place(path);
        return rig.model.read(place.bank, place.address, place.size);
    };
    std::int32_t setpoint;
    const kvel3emu::Bytes setpointBytes = read(":$DEVICE:CONFIG:SETPOINT");
    std::memcpy(&setpoint, setpointBytes.data(), sizeof setpoint);
    const kvel3emu::Bytes label = read(":$DEVICE:CONFIG:LABEL");
    std::string code;
    for (std::uint8_t byte : read(":$DEVICE:CONFIG:CODE")) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", byte);
        code += digits;
    }
    const kvel3emu::Bytes counts = read(":$DEVICE:MEASURE:COUNTS");
    return std::to_string(setpoint) + "|" + std::string(label.begin(), std::find(label.begin(), label.end(), 0)) + "|" +
           code + "|" + std::to_string(counts[0] | counts[1] << 8) + " " + std::to_string(counts[2] | counts[3] << 8);
}

const std::string initially = "-5|channel-A|0a1b2c3d|100 200";

// One request after the other on one device: a failed write answers the server-error page
// with its reason and leaves the device as it was, whether the bad value comes before or
// after the good one, and the next write sends only its own values.
TEST(DeviceWrites, AWriteIsAllOrNothing)
{
    ServiceRig rig;
    rig.get("structure.xml");
    ASSERT_EQ(held(rig), initially);
    const struct {
        std::string body;
        unsigned status;
        std::string reply; // in the reply's body
        std::string after; // what the device then holds
    } cases[] = {
        {"9=99&12=0a1b2c3d4e", 500, "Error hex data write: size should be 8 is 10", initially},
        {"12=0a1b2c3d4e&9=99", 500, "Error hex data write: size should be 8 is 10", initially},
        {"9=99&7=1 2 3", 500, "Array write size mismatch", initially},
        {"7=1&9=99", 500, "Array write size mismatch", initially},
        {"9=99&10=abc", 500, "bad lexical cast", initially},
        {"10=abc&9=99", 500, "bad lexical cast", initially},
        // No document could carry a control character; the refusal names the value's id.
        {"9=99&11=chan\x1bnel", 500, "write refused: [11] the value holds a control character", initially},
        {"11=chan\x1f&9=99", 500, "write refused: [11] the value holds a control character", initially},
        {std::string("9=99&11=a\0b", 11), 500, "write refused: [11] the value holds a control character", initially},
        // Nothing of the failed writes waits for this one.
        {"11=later", 200, "<data id=\"11\">later</data>", "-5|later|0a1b2c3d|100 200"},
        // The near-misses: a text longer than its item is cut to it, as the device stores it;
        // a hex text of the item's length or shorter, and the right number of elements.
        {"11=0123456789abcdefXYZ&9=7", 200, "<data id=\"11\">0123456789abcdef</data><data id=\"9\">7</data>",
         "7|0123456789abcdef|0a1b2c3d|100 200"},
        {"12=ffeeddcc&7=1 2", 200, "<data id=\"12\">ffeeddcc</data><data id=\"7\">1 2</data>",
         "7|0123456789abcdef|ffeeddcc|1 2"},
        {"12=ff", 200, "<data id=\"12\">000000ff</data>", "7|0123456789abcdef|000000ff|1 2"},
        // Tab, line feed and carriage return are no control characters to a document, nor is DEL.
        {"11=a\tb\nc\rd e\x7f&9=8", 200, "<data id=\"9\">8</data>", "8|a\tb\nc\rd e\x7f|000000ff|1 2"},
    };
    for (const auto& c : cases) {
        const HttpReply reply = rig.post("write.xml", c.body, urlEncoded);
        EXPECT_EQ(reply.status, c.status) << c.body;
        EXPECT_THAT(reply.body, HasSubstr(c.reply)) << c.body;
        EXPECT_EQ(held(rig), c.after) << c.body;
    }
}

// A write that the device does not answer is an error, and its values wait for no later
// write: the next one sends only its own, and a read shows what the device holds.
TEST(DeviceWrites, AWriteTheDeviceDoesNotTakeIsAnError)
{
    ServiceRig rig;
    rig.get("structure.xml");
    rig.emulator.inject(kvel3emu::Fault::silence, 4); // the frame and its three retries
    const HttpReply failed = rig.get("write.xml?9=99");
    EXPECT_EQ(failed.status, 500u);
    EXPECT_THAT(failed.body, HasSubstr("the device did not take the values written"));
    EXPECT_EQ(held(rig), initially);

    EXPECT_EQ(rig.get("write.xml?11=next").status, 200u);
    EXPECT_EQ(held(rig), "-5|next|0a1b2c3d|100 200");
    EXPECT_THAT(rig.get("update.xml?9").body, HasSubstr("<data id=\"9\">-5</data>"));
}

std::string configuration(const std::string& setpoint, const std::string& more = "")
{
    return "<?xml version=\"1.0\"?>\n<ventaro-config version=\"2.1\">\n <folder name=\"$DEVICE\">\n"
           "  <folder name=\"CONFIG\"><data name=\"SETPOINT\">" +
           setpoint + "</data>" + more + "</folder>\n </folder>\n</ventaro-config>\n";
}

std::string withoutDeclaration(const std::string& document)
{
    return document.substr(document.find('\n') + 1);
}

// The upload answers the success page only when the device took every value of a
// configuration document, and the error page for every other outcome: never the
// server-error page.
TEST(DeviceWrites, UploadOutcomes)
{
    ServiceRig rig;
    const std::string success = refreshTo("../success.html");
    const std::string error = refreshTo("../error.html");
    const auto file = [](const std::string& document) { return form({{"name=\"configfile\"", document}}); };
    const struct {
        const char* what;
        std::string body;
        std::string contentType;
        std::string page;
        std::string after;
    } cases[] = {
        // The first request of all: the upload connects the device itself.
        {"a configuration", file(configuration("1")), multipart, success, "1|channel-A|0a1b2c3d|100 200"},
        {"names the device does not have are skipped",
         file(configuration("2", "<data name=\"NOPE\">1</data><folder name=\"GONE\"><data name=\"X\">1</data>"
                                 "</folder>")),
         multipart, success, "2|channel-A|0a1b2c3d|100 200"},
        {"a text longer than its item is cut",
         file(configuration("3", "<data name=\"LABEL\">0123456789abcdefXY</data>")), multipart, success,
         "3|0123456789abcdef|0a1b2c3d|100 200"},
        {"a value in CDATA", file(configuration("<![CDATA[4]]>")), multipart, success,
         "4|0123456789abcdef|0a1b2c3d|100 200"},
        {"a comment and blank lines before the configuration",
         file("<?xml version=\"1.0\"?>\n\n<!-- saved -->\n\n" + withoutDeclaration(configuration("5"))), multipart,
         success, "5|0123456789abcdef|0a1b2c3d|100 200"},
        {"no declaration", file(withoutDeclaration(configuration("6"))), multipart, success,
         "6|0123456789abcdef|0a1b2c3d|100 200"},
        {"a byte-order mark", file("\xEF\xBB\xBF" + configuration("7")), multipart, success,
         "7|0123456789abcdef|0a1b2c3d|100 200"},
        {"leading blanks", file(" \r\n\t" + configuration("8")), multipart, success,
         "8|0123456789abcdef|0a1b2c3d|100 200"},
        // Failures: nothing of the document reaches the device.
        {"a good value, then one that does not convert", file(configuration("9", "<data name=\"GAIN\">x</data>")),
         multipart, error, "8|0123456789abcdef|0a1b2c3d|100 200"},
        {"a value that does not convert, then a good one",
         file("<?xml version=\"1.0\"?><ventaro-config><folder name=\"$DEVICE\"><folder name=\"CONFIG\">"
              "<data name=\"GAIN\">x</data><data name=\"SETPOINT\">9</data></folder></folder></ventaro-config>"),
         multipart, error, "8|0123456789abcdef|0a1b2c3d|100 200"},
        {"a hex value too long", file(configuration("9", "<data name=\"CODE\">0a1b2c3d4e</data>")), multipart, error,
         "8|0123456789abcdef|0a1b2c3d|100 200"},
        {"an array of the wrong size",
         file("<?xml version=\"1.0\"?><ventaro-config><folder name=\"$DEVICE\"><folder name=\"CONFIG\">"
              "<data name=\"SETPOINT\">9</data></folder><folder name=\"MEASURE\"><data name=\"COUNTS\">1 2 3</data>"
              "</folder></folder></ventaro-config>"),
         multipart, error, "8|0123456789abcdef|0a1b2c3d|100 200"},
        {"a recording", file("<?xml version=\"1.0\"?><zdat version=\"2.1\"><measurement/></zdat>"), multipart, error,
         "8|0123456789abcdef|0a1b2c3d|100 200"},
        {"another root", file("<?xml version=\"1.0\"?><config><folder name=\"$DEVICE\"/></config>"), multipart, error,
         "8|0123456789abcdef|0a1b2c3d|100 200"},
        {"an empty file", file(""), multipart, error, "8|0123456789abcdef|0a1b2c3d|100 200"},
        {"a file that is no XML", file("SETPOINT=9\n"), multipart, error, "8|0123456789abcdef|0a1b2c3d|100 200"},
        {"a declaration that is wrong", file("<?xml version=\"2.0\"?>" + withoutDeclaration(configuration("9"))),
         multipart, error, "8|0123456789abcdef|0a1b2c3d|100 200"},
        {"a document cut short", file(configuration("9").substr(0, 120)), multipart, error,
         "8|0123456789abcdef|0a1b2c3d|100 200"},
        {"no configfile part", form({{"name=\"other\"", configuration("9")}}), multipart, error,
         "8|0123456789abcdef|0a1b2c3d|100 200"},
        {"a body that is not multipart", configuration("9"), "text/xml", error, "8|0123456789abcdef|0a1b2c3d|100 200"},
        {"a form that is not multipart", "configfile=x", urlEncoded, error, "8|0123456789abcdef|0a1b2c3d|100 200"},
    };
    for (const auto& c : cases) {
        const HttpReply reply = rig.post("config/upload.xml", c.body, c.contentType);
        EXPECT_EQ(reply.status, 200u) << c.what;
        EXPECT_EQ(reply.body, c.page) << c.what;
        EXPECT_EQ(held(rig), c.after) << c.what;
    }
    // A failed upload leaves nothing to be sent by the next write.
    rig.post("config/upload.xml", file(configuration("77", "<data name=\"GAIN\">x</data>")), multipart);
    EXPECT_EQ(rig.get("write.xml?11=after").status, 200u);
    EXPECT_EQ(held(rig), "8|after|0a1b2c3d|100 200");
}

// An upload to a device that does not answer, or whose line is gone, answers the error page.
TEST(DeviceWrites, UploadToADeviceThatDoesNotTakeIt)
{
    ServiceRig rig;
    rig.get("structure.xml");
    rig.emulator.inject(kvel3emu::Fault::silence, 4);
    EXPECT_EQ(rig.post("config/upload.xml", form({{"name=\"configfile\"", configuration("31")}}), multipart).body,
              refreshTo("../error.html"));
    EXPECT_EQ(held(rig), initially);
    // Its values wait for no later write.
    EXPECT_EQ(rig.get("write.xml?11=next").status, 200u);
    EXPECT_EQ(held(rig), "-5|next|0a1b2c3d|100 200");

    rig.emulator.hangUp();
    const HttpReply reply =
        rig.post("config/upload.xml", form({{"name=\"configfile\"", configuration("32")}}), multipart);
    EXPECT_EQ(reply.status, 200u);
    EXPECT_EQ(reply.body, refreshTo("../error.html"));
}

} // namespace
