/*
 * Tests the FileService plugin end to end. Before each test the fixture builds a scratch tree: a
 * www folder, a secret file beside it, and a symlink inside www that points at the secret. It then
 * mounts one service on the folder and one on a single file. Tests bind any further resources with
 * their own options before calling start(), which launches the server and returns the port that
 * HttpClient connects to. Logger output goes to a string stream so that warnings can be checked.
 * The last two tests call setOption and findMIMEType directly, without a server.
 */
#include "test_support.h"

#include "pion/net/HTTPTypes.hpp"
#include "pion/PionLogger.hpp"
#include "pion/plugins/FileService.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <sstream>

using namespace pion::net;
using pion::plugins::FileService;
using namespace webtest;

namespace {

class FileServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Logging is redirected before the server is made, so every message the server writes
        // lands in log_.
        pion::PionLogger::setOutput(&log_);
        www_ = dir_ / "www";
        dir_.write("www/index.html", "<p>hi</p>");
        dir_.write("www/sub/a.css", "p{}");
        // At 5000 bytes this file is larger than the max_chunk_size of 1000 that a later test
        // sets, so that service must send it in several chunks.
        dir_.write("www/big.txt", std::string(5000, 'z'));
        dir_.write("secret.txt", "secret");
        // The link lies inside www but resolves outside it; the cases below expect 403 for it, so
        // a path that looks inside the folder is not enough to be served.
        std::filesystem::create_symlink(dir_ / "secret.txt", www_ / "link");
        server_ = makeServer();
        bind("/files", {{"directory", www_.string()}});
        bind("/single", {{"file", (www_ / "index.html").string()}});
    }
    void TearDown() override
    {
        // Destroying the server before detaching the logger keeps log_ attached for as long as the
        // server may still write to it.
        server_.reset();
        pion::PionLogger::setOutput(nullptr);
    }
    // Loads a FileService under the resource, then applies each option in the order given; a bad
    // value throws out of setOption.
    void bind(const std::string& resource, const std::vector<std::pair<std::string, std::string>>& options)
    {
        server_->loadService(resource, "FileService");
        for (const auto& [name, value] : options)
            server_->setServiceOption(resource, name, value);
    }
    unsigned start()
    {
        server_->start();
        return server_->getPort();
    }

    ScratchDir dir_;
    std::filesystem::path www_;
    std::ostringstream log_;
    std::unique_ptr<WebServer> server_;
};

} // namespace

TEST_F(FileServiceTest, ServesFilesAndRefusesWhatLiesOutside)
{
    HttpClient client(start());
    struct Case {
        std::string target;
        unsigned status;
        std::string type;
    };
    // Traversal is tried plainly, percent-encoded, with an encoded slash and as an absolute path,
    // and also through the symlink, a NUL byte and a folder; all must give 403. The bare mount
    // point with no file name gives 404, like a missing file. Error pages are HTML, so every
    // refusal carries text/html.
    const Case cases[] = {
        {"/files/index.html", 200, "text/html"},        {"/files/sub/a.css", 200, "text/css"},
        {"/files/sub/../index.html", 200, "text/html"}, {"/single", 200, "text/html"},
        {"/files/../secret.txt", 403, "text/html"},     {"/files/%2e%2e/secret.txt", 403, "text/html"},
        {"/files/..%2fsecret.txt", 403, "text/html"},   {"/files/%2f..%2fsecret.txt", 403, "text/html"},
        {"/files/%2fetc%2fpasswd", 403, "text/html"},   {"/files/link", 403, "text/html"},
        {"/files/x%00.html", 403, "text/html"},         {"/files/sub", 403, "text/html"},
        {"/files/missing.html", 404, "text/html"},      {"/files", 404, "text/html"},
    };
    for (const Case& c : cases) {
        const HttpReply response = client.request("GET", c.target);
        EXPECT_EQ(response.status, c.status) << c.target;
        EXPECT_EQ(response.header("Content-Type"), c.type) << c.target;
        // This guards against a status that looks right while the body still leaks the secret
        // file.
        EXPECT_NE(response.body, "secret") << c.target;
    }
    const HttpReply page = client.request("GET", "/files/%2e%2e/secret.txt");
    EXPECT_NE(page.body.find("<p>The requested URL /files/%2e%2e/secret.txt is not in the configured directory.</p>"),
              std::string::npos);
    // The warning logs the relative path after decoding, ../secret.txt, while the error page
    // quotes the URL as it was sent.
    EXPECT_NE(log_.str().find(" WARN pion.FileService Request for file outside of directory (/files): ../secret.txt"),
              std::string::npos);
    const HttpReply file = client.request("GET", "/files/index.html");
    EXPECT_EQ(file.body, "<p>hi</p>");
    EXPECT_FALSE(file.header("Last-Modified").empty());
}

TEST_F(FileServiceTest, HeadAndConditionalGet)
{
    HttpClient client(start());
    const HttpReply head = client.request("HEAD", "/files/big.txt");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.header("Content-Length"), "5000");
    EXPECT_TRUE(head.body.empty());
    // Reusing the server's own Last-Modified value as If-Modified-Since is an exact match, so the
    // GET that follows must answer 304 with no body.
    const std::string modified(head.header("Last-Modified"));

    HttpReply response = client.request("GET", "/files/big.txt", {}, "If-Modified-Since: " + modified + "\r\n");
    EXPECT_EQ(response.status, 304);
    EXPECT_TRUE(response.body.empty());
    // A 1994 date is older than the file's mtime, so the full 5000 bytes come back; an unparsable
    // date is ignored and also gives 200.
    response = client.request("GET", "/files/big.txt", {}, "If-Modified-Since: Sun, 06 Nov 1994 08:49:37 GMT\r\n");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body.size(), 5000u);
    response = client.request("GET", "/files/big.txt", {}, "If-Modified-Since: garbage\r\n");
    EXPECT_EQ(response.status, 200);
}

// The bytes of whole replies, under every cache and scan mode: GET, HEAD and a conditional GET
// on a kept-alive connection, then an HTTP/1.0 GET that closes it.
TEST_F(FileServiceTest, RepliesAreTheSameBytesInEveryMode)
{
    // Same folder under four modes: the default, cache 0, cache 2, and a scan of 3 that fixes the
    // file list at start.
    bind("/nocache", {{"directory", www_.string()}, {"cache", "0"}});
    bind("/kept", {{"directory", www_.string()}, {"cache", "2"}});
    bind("/scanned", {{"directory", www_.string()}, {"scan", "3"}});
    const unsigned port = start();
    // Builds the expected Last-Modified value from the whole seconds of the file's stat mtime,
    // using the same formatter as the server.
    const auto modified = [&](const char* name) {
        struct stat info {};
        EXPECT_EQ(::stat((www_ / name).c_str(), &info), 0);
        return HTTPTypes::get_date_string(info.st_mtim.tv_sec);
    };
    const std::string page = modified("index.html");
    const std::string pageHead = "Content-Length: 9\r\nContent-Type: text/html\r\nLast-Modified: " + page + "\r\n";
    // Content-Length 9 is the length of <p>hi</p> and 3 that of p{}. The HEAD reply repeats the
    // GET headers without the body, the 304 carries only Last-Modified, and the HTTP/1.0 request
    // gets Connection: close.
    const std::string expected =
        "HTTP/1.1 200 OK\r\n" + pageHead + "Connection: Keep-Alive\r\n\r\n<p>hi</p>" + //
        "HTTP/1.1 200 OK\r\n" + pageHead + "Connection: Keep-Alive\r\n\r\n" +          //
        "HTTP/1.1 304 Not Modified\r\nLast-Modified: " + page + "\r\nConnection: Keep-Alive\r\n\r\n" +
        "HTTP/1.0 200 OK\r\nContent-Length: 3\r\nContent-Type: text/css\r\nLast-Modified: " + modified("sub/a.css") +
        "\r\nConnection: close\r\n\r\np{}";
    for (const std::string service : {"/files", "/nocache", "/kept", "/scanned"}) {
        for (int round = 0; round < 2; ++round) { // the second from the cache, where there is one
            HttpClient client(port);
            // All four requests go out pipelined in one write. The last one is HTTP/1.0, so the
            // server closes the connection afterwards, and readToEnd can return the whole byte
            // stream.
            client.sendRaw("GET " + service + "/index.html HTTP/1.1\r\nHost: h\r\n\r\n" + //
                           "HEAD " + service + "/index.html HTTP/1.1\r\nHost: h\r\n\r\n" + "GET " + service +
                           "/index.html HTTP/1.1\r\nHost: h\r\nIf-Modified-Since: " + page + "\r\n\r\n" + "GET " +
                           service + "/sub/a.css HTTP/1.0\r\n\r\n");
            EXPECT_EQ(client.readToEnd(), expected) << service << " round " << round;
        }
    }
}

// A cached file larger than the socket takes at once: what the socket did not take goes out
// after it, from the right byte on, and the connection serves the next request.
TEST_F(FileServiceTest, ALargeCachedFileGoesOutWhole)
{
    // The 24 MiB file cycles letters with a stride of 7919 (byte 0 'a', byte 1 'p', byte 2 'e'),
    // so bytes resent from a wrong offset differ from the expected content.
    std::string large(24 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>('a' + (i * 7919) % 26);
    dir_.write("www/large.txt", large);
    HttpClient client(start());
    for (int round = 0; round < 2; ++round) { // loaded, then from the cache
        const HttpReply reply = client.request("GET", "/files/large.txt");
        EXPECT_EQ(reply.status, 200u);
        // EXPECT_TRUE is used instead of EXPECT_EQ so that a failure prints only the size, not 24
        // MiB of body.
        EXPECT_TRUE(reply.body == large) << "round " << round << ": " << reply.body.size() << " bytes";
    }
    // The same kept-alive connection must still answer correctly after the large body.
    EXPECT_EQ(client.request("GET", "/files/index.html").body, "<p>hi</p>");
}

TEST_F(FileServiceTest, WritesAreRefusedUnlessWritable)
{
    HttpClient client(start());
    for (const std::string method : {"PUT", "POST", "DELETE"}) {
        // DELETE is sent without a body, PUT and POST with one byte; all three are refused alike,
        // with an Allow header.
        const HttpReply response = client.request(method, "/files/index.html", method == "DELETE" ? "" : "x");
        EXPECT_EQ(response.status, 405) << method;
        EXPECT_EQ(response.header("Allow"), "GET, HEAD");
        EXPECT_NE(response.body.find("The requested method " + method + " is not allowed on this server."),
                  std::string::npos);
    }
    // An unknown method gets 501, unlike the write methods, which are known but refused with 405.
    EXPECT_EQ(client.request("OPTIONS", "/files/index.html").status, 501);
    EXPECT_EQ(client.request("GET", "/files/index.html").body, "<p>hi</p>");
}

TEST_F(FileServiceTest, WritableServiceStoresInsideItsFolderOnly)
{
    bind("/rw", {{"directory", www_.string()}, {"writable", "true"}});
    HttpClient client(start());
    // PUT that creates a file answers 201. POST appends (abc then abcdef), PUT over an existing
    // file replaces it, and these answer 204. DELETE of a missing file answers 404.
    EXPECT_EQ(client.request("PUT", "/rw/new.txt", "abc").status, 201);
    EXPECT_EQ(client.request("GET", "/rw/new.txt").body, "abc");
    EXPECT_EQ(client.request("POST", "/rw/new.txt", "def").status, 204);
    EXPECT_EQ(client.request("GET", "/rw/new.txt").body, "abcdef");
    EXPECT_EQ(client.request("PUT", "/rw/new.txt", "x").status, 204);
    EXPECT_EQ(client.request("GET", "/rw/new.txt").body, "x");
    EXPECT_EQ(client.request("DELETE", "/rw/new.txt").status, 204);
    EXPECT_EQ(client.request("GET", "/rw/new.txt").status, 404);
    EXPECT_EQ(client.request("DELETE", "/rw/new.txt").status, 404);
    EXPECT_EQ(client.request("PUT", "/rw/%2e%2e/escaped.txt", "x").status, 403);
    // A missing parent folder is not created; the write fails with 404.
    EXPECT_EQ(client.request("PUT", "/rw/nofolder/x.txt", "x").status, 404);
    // The filesystem is checked directly, since a 403 status alone would not prove that nothing
    // was written outside the folder.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "escaped.txt"));
}

TEST_F(FileServiceTest, CacheFollowsChangedFilesAndLargeFilesGoInChunks)
{
    bind("/chunked", {{"directory", www_.string()}, {"max_chunk_size", "1000"}});
    HttpClient client(start());
    EXPECT_EQ(client.request("GET", "/files/index.html").body, "<p>hi</p>");
    // The default /files service has already served the old content once; the next GET must return
    // the rewritten body.
    dir_.write("www/index.html", "<p>changed</p>");
    EXPECT_EQ(client.request("GET", "/files/index.html").body, "<p>changed</p>");

    const HttpReply response = client.request("GET", "/chunked/big.txt");
    EXPECT_TRUE(response.chunked);
    EXPECT_EQ(response.body, std::string(5000, 'z'));
    EXPECT_EQ(client.request("GET", "/chunked/index.html").body, "<p>changed</p>");
}

TEST_F(FileServiceTest, ScanRestrictsToFilesFoundAtStart)
{
    bind("/scanned", {{"directory", www_.string()}, {"scan", "3"}});
    HttpClient client(start());
    // The file is written after start(). The scanned service knows only the files found when it
    // started and answers 404, while /files, without a scan, serves it.
    dir_.write("www/later.html", "later");
    EXPECT_EQ(client.request("GET", "/scanned/index.html").status, 200);
    EXPECT_EQ(client.request("GET", "/scanned/later.html").status, 404);
    EXPECT_EQ(client.request("GET", "/files/later.html").status, 200);
}

TEST(FileServiceOptions, BadValuesThrow)
{
    ScratchDir dir;
    dir.write("f.txt", "x");
    FileService service;
    const auto file = (dir.path() / "f.txt").string();
    EXPECT_THROW(service.setOption("directory", (dir.path() / "none").string()),
                 FileService::DirectoryNotFoundException);
    EXPECT_THROW(service.setOption("directory", file), FileService::NotADirectoryException);
    EXPECT_THROW(service.setOption("file", (dir.path() / "none").string()), FileService::FileNotFoundException);
    EXPECT_THROW(service.setOption("file", dir.path().string()), FileService::NotAFileException);
    // The cache and scan values 0, 1 and 2 are used elsewhere without error; 3 for cache and a
    // non-number for scan must throw. writable must be true or false, and a negative chunk size is
    // refused.
    EXPECT_THROW(service.setOption("cache", "3"), FileService::InvalidCacheException);
    EXPECT_THROW(service.setOption("scan", "x"), FileService::InvalidScanException);
    EXPECT_THROW(service.setOption("writable", "yes"), FileService::InvalidOptionValueException);
    EXPECT_THROW(service.setOption("max_chunk_size", "-1"), FileService::InvalidOptionValueException);
    // logfile_path is unknown to FileService, so the base WebService's exception is expected.
    EXPECT_THROW(service.setOption("logfile_path", "x"), WebService::UnknownOptionException);
    // The same instance still accepts valid values after every failed call, including both
    // directory and file.
    EXPECT_NO_THROW(service.setOption("directory", dir.path().string()));
    EXPECT_NO_THROW(service.setOption("file", file));
    EXPECT_NO_THROW(service.setOption("cache", "0"));
    EXPECT_NO_THROW(service.setOption("scan", "1"));
    EXPECT_NO_THROW(service.setOption("max_chunk_size", "65536"));
    EXPECT_NO_THROW(service.setOption("writable", "false"));
}

TEST(FileServiceMime, ByExtension)
{
    // The extension match ignores case, only the last path component counts, and a name without an
    // extension falls back to application/octet-stream.
    EXPECT_EQ(FileService::findMIMEType("a.HTML"), "text/html");
    EXPECT_EQ(FileService::findMIMEType("x/y.svg"), "image/svg+xml");
    EXPECT_EQ(FileService::findMIMEType("noext"), "application/octet-stream");
    EXPECT_EQ(FileService::findMIMEType("dir.d/noext"), "application/octet-stream");
}
