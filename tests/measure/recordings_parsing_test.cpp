// Request parsing of the security, recorder and upload resources: parameter maps, device
// keys from passwords and multipart bodies.
#include "device/DeviceKey.h"
#include "measure/Multipart.h"
#include "measure/ParameterMap.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// parseParameters moves every part that holds "=" into the map, split at the first "=", so "a=b=c"
// maps a to "b=c" and "=" gives an empty name and value. A later duplicate wins (interval ends as
// 500), an empty part is dropped altogether, and the rest keep their order.
TEST(ParameterMap, NamedPartsGoToTheMapAndTheRestStayInOrder)
{
    std::vector<std::string> parts = {"action=start", "3",     "", "interval=1000", ":$DEVICE:$SYSTEM:$SERIAL",
                                      "interval=500", "a=b=c", "="};
    const ParameterMap map = parseParameters(parts);
    EXPECT_EQ(parts, (std::vector<std::string>{"3", ":$DEVICE:$SYSTEM:$SERIAL"}));
    EXPECT_EQ(map, (ParameterMap{{"action", "start"}, {"interval", "500"}, {"a", "b=c"}, {"", ""}}));
}

// Only a parameter named exactly "password" gets eight stars, at every occurrence; an empty value
// stays empty and "xpassword" is untouched.
TEST(ParameterMap, PasswordsAreMaskedForTraceLines)
{
    EXPECT_EQ(maskPasswords("action=login&password=0011223344556677&permanent=1"),
              "action=login&password=********&permanent=1");
    EXPECT_EQ(maskPasswords("password=a&password=&xpassword=b&password=c"),
              "password=********&password=&xpassword=b&password=********");
    EXPECT_EQ(maskPasswords(""), "");
}

// A body cannot forge trace lines nor flood the trace, and what is shown keeps passwords hidden.
TEST(ParameterMap, TraceLinesEscapeControlBytesAndCutLongParameters)
{
    // CR, LF, ESC, DEL and the other control bytes become \x with two uppercase hex digits, so the
    // text stays on one trace line.
    EXPECT_EQ(traceParameters("1&2\r\n*** GET-REQUEST for \"/x\"\x1b[2J\x7f\x01"),
              "1&2\\x0D\\x0A*** GET-REQUEST for \"/x\"\\x1B[2J\\x7F\\x01");
    // A text of exactly the limit is shown whole, with no cut note.
    EXPECT_EQ(traceParameters(std::string(TRACED_PARAMETER_BYTES, 'a')), std::string(TRACED_PARAMETER_BYTES, 'a'));
    const std::string big = "password=" + std::string(TRACED_PARAMETER_BYTES, '7') + "&action=login";
    // The cut comes before the masking: the kept prefix ends inside the long password, which is
    // still shown as stars, and the note counts the bytes of the original text.
    EXPECT_EQ(traceParameters(big), "password=********... [cut, " + std::to_string(big.size()) + " bytes in all]");
    // The limit counts input bytes, not shown ones: of 8 MiB of newlines, TRACED_PARAMETER_BYTES
    // are kept, each escaped to four characters, and the note gives 8388608.
    EXPECT_EQ(traceParameters(std::string(8 << 20, '\n')).size(),
              4 * TRACED_PARAMETER_BYTES + std::string("... [cut, 8388608 bytes in all]").size());
    // A NUL byte inside the string is escaped as well.
    EXPECT_EQ(escapeControlBytes(std::string("a\0b", 3)), "a\\x00b");
}

TEST(PasswordKey, PaddingTruncationAndTheDigitRule)
{
    struct Case {
        const char* password;
        std::array<std::uint8_t, 8> key;
    };
    // passwordKey reads the password as pairs of hex digits, right-aligned into eight bytes with
    // zeros in front: "4455" fills only the last two bytes, and "abc" becomes "0abc", which gives
    // 0x0a and 0xbc.
    const Case cases[] = {
        {"4455", {0, 0, 0, 0, 0, 0, 0x44, 0x55}},
        {"", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"0011223344556677", {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}},
        // Only the first 16 characters count.
        {"a0b1c2d3e4f5a6b7ff", {0xa0, 0xb1, 0xc2, 0xd3, 0xe4, 0xf5, 0xa6, 0xb7}},
        // "A" is 65 - 87 = -22: 16 * -22 + 0 kept to 8 bits is 0xa0; odd lengths pad to even.
        {"A0", {0, 0, 0, 0, 0, 0, 0, 0xa0}},
        {"abc", {0, 0, 0, 0, 0, 0, 0x0a, 0xbc}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(passwordKey(c.password), c.key) << c.password;
}

// Runs parseMultipart over the whole body with a string stream as its trace, and hands the trace
// back only when asked for it.
std::vector<MultipartPart> parse(const std::string& contentType, const std::string& body, std::string* trace = nullptr)
{
    std::ostringstream out;
    std::vector<MultipartPart> parts = parseMultipart(contentType, body.data(), body.size(), out);
    if (trace)
        *trace = out.str();
    return parts;
}

// The preamble before the first delimiter and the epilogue after the closing "--XyZ--" belong to
// no part, even the delimiter-like line inside the epilogue.
const std::string formBody = "preamble\r\n"
                             "--XyZ\r\n"
                             "Content-Disposition: form-data; name=\"configfile\"; filename=\"c.xml\"\r\n"
                             "Content-Type: text/xml\r\n"
                             "\r\n"
                             "<a>\r\n\r\nb</a>\r\n"
                             "--XyZ\r\n"
                             "Content-Disposition: form-data; name=\"success\"\r\n"
                             "\r\n"
                             "../ok.html\r\n"
                             "--XyZ--\r\n"
                             "epilogue\r\n--XyZ\r\n";

TEST(Multipart, PartsWithHeadersAndContentBetweenDelimiters)
{
    std::string trace;
    const std::vector<MultipartPart> parts = parse("multipart/form-data; boundary=XyZ", formBody, &trace);
    // Two parts: the closing delimiter ends the parsing before the epilogue.
    ASSERT_EQ(parts.size(), 2u);
    // Header values keep the blank after the colon, and the lookup is case-sensitive, so
    // "content-type" finds nothing.
    EXPECT_EQ(parts[0].header("Content-Disposition"), " form-data; name=\"configfile\"; filename=\"c.xml\"");
    EXPECT_EQ(parts[0].header("Content-Type"), " text/xml");
    EXPECT_EQ(parts[0].header("content-type"), "");
    // Content keeps its own line breaks, empty lines included, up to the delimiter's CR LF.
    EXPECT_EQ(parts[0].text(), "<a>\r\n\r\nb</a>");
    EXPECT_EQ(parts[1].text(), "../ok.html");
    // The parts point into the body.
    EXPECT_EQ(parts[1].content, formBody.data() + formBody.find("../ok.html"));
    // The trace names the boundary and each part's size; "<a>\r\n\r\nb</a>" is 3 + 2 + 2 + 1 + 4 =
    // 12 bytes.
    EXPECT_NE(trace.find("\nboundary: 'XyZ'"), std::string::npos);
    EXPECT_NE(trace.find("part size=12"), std::string::npos);
}

// The media type must be exactly "multipart/form-data" in lower case, followed at once by ";", and
// a boundary parameter with a non-empty value must follow.
TEST(Multipart, UnusableHeadersGiveNoParts)
{
    struct Case {
        const char* contentType;
        const char* trace;
    };
    const Case cases[] = {
        {"", "\nno Content-Type"},
        {"multipart/form-data ; boundary=XyZ", "\ninvalid Content-Type"},
        {"Multipart/form-data; boundary=XyZ", "\ninvalid Content-Type"},
        {"multipart/form-data", "\ninvalid boundary"},
        {"multipart/form-data; charset=x; boundary=", "\ninvalid boundary"},
        // Quotes stay part of the boundary, which then never occurs.
        {"multipart/form-data; boundary=\"XyZ\"", "\nboundary: '\"XyZ\"'"},
    };
    // Each unusable header gives an empty result and its own trace line.
    for (const Case& c : cases) {
        std::string trace;
        EXPECT_TRUE(parse(c.contentType, formBody, &trace).empty()) << c.contentType;
        EXPECT_NE(trace.find(c.trace), std::string::npos) << c.contentType << trace;
    }
}

TEST(Multipart, StretchesWithoutAnEmptyLineAndOddHeaderLines)
{
    // The first part has no empty line, so its header block runs over the next delimiter to the
    // empty line after "Name:value: more"; the two are read as one part.
    const std::string body = "--b\r\nno empty line here\r\n"
                             "--b\r\nX-Odd\r\nName:value: more\r\n\r\ncontent\r\n"
                             "--b\r\n\r\n\r\n--b";
    const std::vector<MultipartPart> parts = parse("multipart/form-data;boundary=b", body);
    ASSERT_EQ(parts.size(), 2u);
    // A header line without a colon maps to itself; otherwise the name ends at the first colon,
    // and with no blank after it the value starts right there.
    EXPECT_EQ(parts[0].header("X-Odd"), "X-Odd");
    EXPECT_EQ(parts[0].header("Name"), "value: more");
    EXPECT_EQ(parts[0].text(), "content");
    // The last part has nothing between its empty line and the final delimiter, so its length is
    // 0.
    EXPECT_EQ(parts[1].length, 0u);
    // A body that ends before its first delimiter line is complete gives nothing.
    EXPECT_TRUE(parse("multipart/form-data;boundary=b", "--b").empty());
    // An empty body gives no parts either.
    EXPECT_TRUE(parse("multipart/form-data;boundary=b", "").empty());
}

} // namespace
