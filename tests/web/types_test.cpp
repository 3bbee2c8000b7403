/*
 * Unit tests for the pion web layer's helpers, run without a server: URL decoding, XML escaping,
 * HTTP date formatting and parsing, the logger's line format and level threshold, how a WebService
 * strips its resource prefix, the static plugin registry, and the HTTP parser wrapper. The parser
 * tests all go through the local parse helper. It drives HTTPParser the same way for every input
 * and returns null on any error or incomplete request. Each case then checks either the fields of
 * the built request or the error code left in ec.
 */
#include "pion/net/HTTPParser.hpp"
#include "pion/net/HTTPTypes.hpp"
#include "pion/net/WebService.hpp"
#include "pion/PionLogger.hpp"
#include "pion/PionPlugin.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>

#include <gtest/gtest.h>

#include <sstream>

using namespace pion;
using namespace pion::net;

TEST(HTTPTypes, UrlDecode)
{
    // Malformed escapes ("%4", "%zz", a trailing "%") must pass through unchanged instead of
    // failing, "+" becomes a space, and hex digits of either case decode. "%00" yields an embedded
    // NUL, so that expected string is built with an explicit length of 2.
    const std::pair<std::string, std::string> cases[] = {
        {"update%2Exml", "update.xml"},
        {"a+b", "a b"},
        {"%41%42", "AB"},
        {"%4", "%4"},
        {"%zz", "%zz"},
        {"100%", "100%"},
        {"%3A%24", ":$"},
        {"%00x", std::string("\0x", 2)},
        {"", ""},
        {"%2e%2E", ".."},
    };
    // Streaming the input into the assertion names the failing case in the message.
    for (const auto& [in, out] : cases)
        EXPECT_EQ(HTTPTypes::url_decode(in), out) << in;
}

TEST(HTTPTypes, XmlEncodeAndDates)
{
    // All five XML-special characters must be escaped, the apostrophe as a numeric reference
    // rather than a named entity.
    EXPECT_EQ(HTTPTypes::xml_encode("<a href=\"x\">&'</a>"), "&lt;a href=&quot;x&quot;&gt;&amp;&#39;&lt;/a&gt;");
    EXPECT_EQ(HTTPTypes::get_date_string(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
    // Starting at 0 shows that the parse below really wrote the value.
    std::time_t when = 0;
    ASSERT_TRUE(HTTPTypes::parse_date_string("Sun, 06 Nov 1994 08:49:37 GMT", when));
    EXPECT_EQ(when, 784111777);
    // Parsing fails on text that is not a date, and also on a valid date with extra text after it,
    // so the whole string has to match.
    EXPECT_FALSE(HTTPTypes::parse_date_string("yesterday", when));
    EXPECT_FALSE(HTTPTypes::parse_date_string("Sun, 06 Nov 1994 08:49:37 GMT trailing", when));
}

TEST(PionLogger, LineFormAndThreshold)
{
    // formatLine on its own gives the seconds value, the level name, the logger name and the
    // message, separated by single spaces and ended by a newline.
    EXPECT_EQ(PionLogger::formatLine(1700000000, PionLogger::LOG_LEVEL_FATAL, "PionWebServer", "no port"),
              "1700000000 FATAL PionWebServer no port\n");
    std::ostringstream out;
    // The static setOutput sends logged lines into out. It is reset to nullptr below, before out
    // is read and goes out of scope.
    PionLogger::setOutput(&out);
    PionLogger logger("pion.test");
    // With the threshold at WARN, the INFO line is dropped while WARN and ERROR pass. The
    // stream-style arguments format the numbers into the text.
    PION_LOG_SETLEVEL_WARN(logger);
    PION_LOG_INFO(logger, "hidden " << 1);
    PION_LOG_WARN(logger, "shown " << 2);
    PION_LOG_ERROR(logger, "also " << 3);
    PionLogger::setOutput(nullptr);
    const std::string text = out.str();
    EXPECT_EQ(text.find("hidden"), std::string::npos);
    EXPECT_NE(text.find(" WARN pion.test shown 2\n"), std::string::npos);
    EXPECT_NE(text.find(" ERROR pion.test also 3\n"), std::string::npos);
    // Each line starts with its timestamp, so the first character is a digit. The cast keeps
    // isdigit defined for any byte.
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(text[0])));
}

namespace {
// The smallest concrete WebService: it handles no request, so the base class's resource and option
// handling can be tested alone.
struct NullService : WebService {
    void operator()(HTTPRequestPtr&, TCPConnectionPtr&) override {}
};
} // namespace

TEST(WebService, RelativeResourceAndOptions)
{
    NullService service;
    service.setResource("/device1");
    // getRelativeResource strips the service's resource and the slash after it, then URL-decodes
    // the rest: "/device1/update%2Exml" gives "update.xml", and the bare resource gives "".
    EXPECT_EQ(service.getRelativeResource("/device1"), "");
    EXPECT_EQ(service.getRelativeResource("/device1/update%2Exml"), "update.xml");
    EXPECT_EQ(service.getRelativeResource("/device1/logfiles/a+b"), "logfiles/a b");
    // The base WebService knows no options, so any name throws UnknownOptionException.
    EXPECT_THROW(service.setOption("directory", "x"), WebService::UnknownOptionException);
    // With an empty resource, only the leading slash is removed.
    service.setResource("");
    EXPECT_EQ(service.getRelativeResource("/index.html"), "index.html");
}

namespace {
// File-level counters bumped by the entry points below. They show that the functions handed back
// by the registry are the ones registered, and they are reset at the start of the test.
int created = 0;
int destroyed = 0;
struct CountedService : NullService {};
CountedService* makeCounted()
{
    ++created;
    return new CountedService;
}
void dropCounted(CountedService* service)
{
    ++destroyed;
    delete service;
}
} // namespace

TEST(PionPlugin, RegistryByName)
{
    created = destroyed = 0;
    PionPlugin::CreateFunction create;
    PionPlugin::DestroyFunction destroy;
    // "FileService" is expected to be registered already; an unknown name makes the lookup return
    // false.
    EXPECT_TRUE(PionPlugin::findStaticEntryPoint("FileService", create, destroy));
    EXPECT_FALSE(PionPlugin::findStaticEntryPoint("NoSuchService", create, destroy));
    // After registration the lookup returns this pair, which is proved by each counter reaching
    // exactly 1.
    PionPlugin::addStaticEntryPoint("CountedService", &makeCounted, &dropCounted);
    ASSERT_TRUE(PionPlugin::findStaticEntryPoint("CountedService", create, destroy));
    WebService* service = create();
    destroy(service);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(destroyed, 1);
}

namespace {
// Feeds the bytes to the parser as the server does; the error (if any) and the request.
HTTPRequestPtr parse(const std::string& bytes, boost::beast::error_code& ec)
{
    // configure applies the server's parser settings. eager(true) lets a single put consume the
    // body along with the header instead of stopping after the header.
    HTTPParser::Parser parser;
    HTTPParser::configure(parser);
    parser.eager(true);
    const std::size_t used = parser.put(boost::asio::buffer(bytes), ec);
    // When all input was used without error but the message is unfinished, put_eof tells the
    // parser the input has ended, so it can finish or report the problem in ec.
    if (!ec && !parser.is_done() && used == bytes.size())
        parser.put_eof(ec);
    // Any error, or a message still unfinished, gives null; ec keeps the error when there is one.
    if (ec || !parser.is_done())
        return nullptr;
    return HTTPParser::toRequest(parser.release());
}
} // namespace

TEST(HTTPParser, RequestFields)
{
    boost::beast::error_code ec;
    // One request covers several rules. The query is split off at '?' and the empty field between
    // "&&" is kept verbatim. Header names match ignoring case, and a missing header reads as "".
    // The body is the 3 bytes given by Content-Length, and HTTP/1.1 defaults to keep-alive.
    HTTPRequestPtr request = parse(
        "POST /device1/update.xml?1&&2 HTTP/1.1\r\nHost: x\r\ncontent-TYPE: text/plain\r\nContent-Length: 3\r\n\r\n3&4",
        ec);
    ASSERT_TRUE(request) << ec.message();
    EXPECT_EQ(request->getMethod(), "POST");
    EXPECT_EQ(request->getResource(), "/device1/update.xml");
    EXPECT_EQ(request->getQueryString(), "1&&2");
    EXPECT_EQ(request->getHeader("Content-Type"), "text/plain");
    EXPECT_EQ(request->getHeader("X-Missing"), "");
    EXPECT_EQ(std::string(request->getContent(), request->getContentLength()), "3&4");
    EXPECT_TRUE(request->checkKeepAlive());

    // The chunked body's chunks of 3 and 2 bytes are joined into five bytes. The query string
    // stays raw, not URL-decoded.
    request = parse("PUT /f?%41 HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n", ec);
    ASSERT_TRUE(request) << ec.message();
    EXPECT_EQ(std::string(request->getContent(), request->getContentLength()), "abcde");
    EXPECT_EQ(request->getQueryString(), "%41");

    // HTTP/1.0 is not keep-alive unless the request sends "Connection: keep-alive".
    request = parse("GET / HTTP/1.0\r\n\r\n", ec);
    ASSERT_TRUE(request);
    EXPECT_FALSE(request->checkKeepAlive());
    EXPECT_EQ(request->getVersionMinor(), 0u);
    request = parse("GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", ec);
    ASSERT_TRUE(request);
    EXPECT_TRUE(request->checkKeepAlive());
}

TEST(HTTPParser, RejectsWhatTheServerCannotServe)
{
    boost::beast::error_code ec;
    // Absolute-form and asterisk-form targets are both refused.
    EXPECT_FALSE(parse("GET http://example/x HTTP/1.1\r\n\r\n", ec)); // no origin-form path
    EXPECT_FALSE(parse("GET * HTTP/1.1\r\n\r\n", ec));
    // A single header value of HEADER_LIMIT bytes, plus the rest of the header, goes past the
    // limit and must report header_limit.
    const std::string big_header = "GET / HTTP/1.1\r\nX: " + std::string(HTTPParser::HEADER_LIMIT, 'a') + "\r\n\r\n";
    EXPECT_FALSE(parse(big_header, ec));
    EXPECT_EQ(ec, boost::beast::http::error::header_limit);
    // A Content-Length one past BODY_LIMIT is refused from the header alone with body_limit; no
    // body is sent.
    EXPECT_FALSE(
        parse("POST / HTTP/1.1\r\nContent-Length: " + std::to_string(HTTPParser::BODY_LIMIT + 1) + "\r\n\r\n", ec));
    EXPECT_EQ(ec, boost::beast::http::error::body_limit);
    // An unparseable start line only has to produce some error, not a particular one.
    EXPECT_FALSE(parse("GARBAGE\r\n\r\n", ec));
    EXPECT_TRUE(ec);
}
