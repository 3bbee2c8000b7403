// The tool service end to end: exact documents of the fit and the picture, and the error
// pages for everything else.

#include "tests/support/HttpClient.h"
#include "tests/support/ServerRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::Contains;
using testing::HasSubstr;

namespace {

const std::string declaration = R"(<?xml version="1.0"?>)";
const std::string grid = R"(style="stroke:lightgrey;stroke-width:1px;fill:none;"/>)";
const std::string dot = R"(style="stroke:black;stroke-width:1px;fill:black;"/>)";
const std::string curve = R"(style="stroke:red;stroke-width:1px;fill:none;"/>)";

std::string svg(int width, int height, const std::string& content)
{
    return declaration + R"(<svg width=")" + std::to_string(width) + R"(" height=")" + std::to_string(height) +
           R"(" xmlns="http://www.w3.org/2000/svg">)" + content + "</svg>";
}

std::string serverErrorPage(const std::string& resource)
{
    return "<html><head>\n<title>500 Server Error</title>\n</head><body>\n<h1>Server Error</h1>\n<p>Accessing URL " +
           resource + ".</p>\n</body></html>\n";
}

std::string notFoundPage(const std::string& resource)
{
    return "<html><head>\n<title>404 Not Found</title>\n</head><body>\n<h1>Not Found</h1>\n<p>The requested URL " +
           resource + " was not found on this server.</p>\n</body></html>\n";
}

class ToolService : public testing::Test {
protected:
    ToolService()
    {
        sandbox.writeFile("appdata/ombrel/kvel3/server.ini",
                          "[basic]\nport=" + std::to_string(port) + "\n[services/tools]\nservice=ToolService\n");
        server = std::make_unique<ServerRun>(sandbox, port);
    }

    Sandbox sandbox;
    unsigned short port = freePort();
    std::unique_ptr<ServerRun> server;
};

TEST_F(ToolService, Documents)
{
    struct Case {
        std::string target;
        std::string expected;
    };
    const Case cases[] = {
        // Coefficients lowest power first, as "%.17g" prints them.
        {"/tools/polyfit.xml?1&0,1&1,3&2,5", declaration + R"(<polyfit order="1">0.99999999999999911 2</polyfit>)"},
        // Numbers may carry a sign.
        {"/tools/polyfit.xml?+0&1,+2&3,4.0e0", declaration + R"(<polyfit order="0">3</polyfit>)"},
        // Weights 1 / sigma^2: (1 * 1 + 4 * 3) / 5.
        {"/tools/polyfit.xml?0&0,1,1&0,3,0.5", declaration + R"(<polyfit order="0">2.6000000000000001</polyfit>)"},
        {"/tools/polySVG.xml?200,100&0,0,10,5&hline=2.5&point=5,2.5",
         svg(200, 100,
             R"(<line x1="0" y1="50" x2="200" y2="50" )" + grid + R"(<circle cx="100" cy="50" r="2" )" + dot)},
        // Pixels are truncated toward zero; unknown drawings are left out; a polynomial of one
        // number is a horizontal curve; further size and range values are ignored.
        {"/tools/polySVG.xml?4,10,99&0,0,4,10,99&vline=-0.5&vline=2&circle=1&polynomial=2.5&point=-0.9,10.99",
         svg(4, 10,
             R"(<line x1="0" y1="0" x2="0" y2="10" )" + grid + R"(<line x1="2" y1="0" x2="2" y2="10" )" + grid +
                 R"(<polyline points="0,7 1,7 2,7 3,7" )" + curve + R"(<circle cx="0" cy="0" r="2" )" + dot)},
        // p(x) = x + x^2 / 2 at x = 0..3: 0, 1.5, 4, 7.5.
        {"/tools/polySVG.xml?4,8&0,0,4,8&polynomial=0,1,0.5",
         svg(4, 8, R"(<polyline points="0,8 1,6 2,4 3,0" )" + curve)},
        {"/tools/polySVG.xml?0,10&0,0,1,1&polynomial=1", svg(0, 10, R"(<polyline points="" )" + curve)},
    };
    HttpClient client(port);
    for (const Case& c : cases) {
        const HttpReply reply = client.get(c.target);
        EXPECT_EQ(reply.status, 200u) << c.target;
        EXPECT_EQ(reply.header("Content-Type"), "text/xml") << c.target;
        EXPECT_EQ(reply.body, c.expected) << c.target;
    }
    // The body, when there is one, replaces the query string.
    EXPECT_EQ(client.post("/tools/polyfit.xml?x", "0&1,2&3,4").body, declaration + R"(<polyfit order="0">3</polyfit>)");
}

// A picture many times larger than what the server draws at a time comes out byte for byte,
// under its whole length and without chunks, to 1.1 and 1.0 clients alike; the connection
// goes on after it, and a bad part far behind the first bytes still answers the error page.
TEST_F(ToolService, LargePictures)
{
    // Some 1.7 MB, from a circle and twelve curves of 16384 columns.
    std::string target = "/tools/polySVG.xml?16384,100&0,0,1,1&point=0.5,0.5";
    std::string samples;
    for (int i = 0; i < 16384; ++i)
        samples += (i == 0 ? "" : " ") + std::to_string(i) + ",50";
    std::string drawings = R"(<circle cx="8192" cy="50" r="2" )" + dot;
    for (int i = 0; i < 12; ++i) {
        target += "&polynomial=0.5";
        drawings += R"(<polyline points=")" + samples + R"(" )" + curve;
    }
    const std::string expected = svg(16384, 100, drawings);
    for (const char* version : {"HTTP/1.1", "HTTP/1.0"}) {
        HttpClient client(port);
        const HttpReply reply = client.request("GET", target, {}, {}, version);
        EXPECT_EQ(reply.status, 200u) << version;
        EXPECT_FALSE(reply.chunked) << version;
        EXPECT_EQ(reply.header("Content-Length"), std::to_string(expected.size())) << version;
        EXPECT_EQ(reply.body, expected) << version;
        EXPECT_EQ(reply.keepAlive, std::string(version) == "HTTP/1.1") << version;
    }
    HttpClient client(port);
    EXPECT_EQ(client.get(target).body, expected);
    const HttpReply failed = client.get(target + "&hline=x");
    EXPECT_EQ(failed.status, 500u);
    EXPECT_EQ(failed.body, serverErrorPage("/tools/polySVG.xml"));
}

TEST_F(ToolService, BadParametersAnswerTheServerErrorPage)
{
    std::string manyCurves = "/tools/polySVG.xml?16384,1&0,0,1,1";
    for (int i = 0; i < 65; ++i)
        manyCurves += "&polynomial=1";
    const std::string targets[] = {
        "/tools/polyfit.xml?1&0,1",         // too few parts
        "/tools/polyfit.xml?1&0,1,2,3&1,1", // four numbers in a point
        "/tools/polyfit.xml?1&0,1&1",       // one number in a point
        "/tools/polyfit.xml?x&0,1&1,2",     // a degree that is no number
        "/tools/polyfit.xml?1&0,1&1,",      // an empty number
        "/tools/polyfit.xml?1&0,1&1,2x",    // trailing characters
        "/tools/polyfit.xml?-1&0,1&1,2",    // degrees the fit cannot take
        "/tools/polyfit.xml?2000000000&0,1&1,2",
        "/tools/polySVG.xml?200,100",
        "/tools/polySVG.xml?200&0,0,10,5",                 // size without height
        "/tools/polySVG.xml?200,100&0,0,10",               // range without ymax
        "/tools/polySVG.xml?200,100&0,0,10,5&point=5",     // point without y
        "/tools/polySVG.xml?200,100&0,0,10,5&polynomial=", // no coefficients
        "/tools/polySVG.xml?200,100&0,0,10,5&hline=1=2",   // two "="
        "/tools/polySVG.xml?200,100&0,0,10,5&hline",       // no "="
        "/tools/polySVG.xml?200,100&0,0,10,5&hline=x",
        "/tools/polySVG.xml?200,100&3,0,3,5",                   // empty x range
        "/tools/polySVG.xml?200,100&0,1,10,1",                  // empty y range
        "/tools/polySVG.xml?2000000000,1&0,0,1,1&polynomial=1", // a picture too large to draw
        "/tools/polySVG.xml?100,2000000000&0,0,1,1",
        manyCurves,
    };
    HttpClient client(port);
    for (const std::string& target : targets) {
        const HttpReply reply = client.get(target);
        EXPECT_EQ(reply.status, 500u) << target;
        EXPECT_EQ(reply.header("Content-Type"), "text/html") << target;
        EXPECT_EQ(reply.body, serverErrorPage(target.substr(0, target.find('?')))) << target;
    }
    // Blanks are no part of a number.
    EXPECT_EQ(client.post("/tools/polyfit.xml", "0&1, 2&3,4").status, 500u);
    EXPECT_EQ(client.post("/tools/polyfit.xml", " 0&1,2&3,4").status, 500u);
    const std::vector<std::string> events = sandbox.events();
    EXPECT_THAT(events, Contains(HasSubstr("error\tVentaro III\t1\t16\tto few parameters")));
    EXPECT_THAT(events, Contains(HasSubstr("error\tVentaro III\t1\t16\twrong parameter")));
}

// Each failure is reported by its own reason: a point of the wrong size is a wrong parameter
// whatever it holds, and only a point of the right size is converted.
TEST_F(ToolService, BadParametersAreReportedByTheirReason)
{
    const std::string wrong = "error\tVentaro III\t1\t16\twrong parameter";
    const std::string notANumber =
        "error\tVentaro III\t1\t16\tbad lexical cast: source type value could not be interpreted as target";
    struct Case {
        std::string parameters;
        std::string event;
    };
    const Case cases[] = {
        {"1&0,1&a,b,c,d", wrong},  {"1&0,1&x", wrong},          {"1&0,1&,,,", wrong},
        {"1&0,1&a,b", notANumber}, {"1&0,1&1,2,x", notANumber},
    };
    HttpClient client(port);
    for (const Case& c : cases) {
        EXPECT_EQ(client.get("/tools/polyfit.xml?" + c.parameters).status, 500u) << c.parameters;
        const std::vector<std::string> events = sandbox.events();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), c.event) << c.parameters;
    }
}

TEST_F(ToolService, OtherNamesAnswerTheNotFoundPage)
{
    HttpClient client(port);
    for (const char* target : {"/tools", "/tools/", "/tools/polyfit.XML", "/tools/sub/polyfit.xml?1&0,1&1,2&2,3"}) {
        const HttpReply reply = client.get(target);
        EXPECT_EQ(reply.status, 404u) << target;
        const std::string resource = std::string(target).substr(0, std::string(target).find('?'));
        EXPECT_EQ(reply.body, notFoundPage(resource)) << target;
    }
    // The resource is shown as text, never as markup.
    EXPECT_EQ(client.get("/tools/a<b>&c").body, notFoundPage("/tools/a&lt;b&gt;&amp;c"));
}

} // namespace
