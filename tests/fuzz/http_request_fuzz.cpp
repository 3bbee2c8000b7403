// Feeds bytes to the request parser the way the server reads a request (head, then body, in
// pieces), turns the message into a request and hands it to a static-file service whose
// response goes to a connection without a peer. Pieces: the first byte sets the piece size.

#include "pion/net/HTTPParser.hpp"
#include "pion/net/HTTPTypes.hpp"
#include "pion/net/TCPConnection.hpp"
#include "pion/plugins/FileService.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Built once, as a function-local static, before the first input. It sets up a temporary folder
// with a www folder served under /files and secret.txt beside it, outside the served folder.
struct Site {
    Site()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-http-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so it needs the string's writable buffer.
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        root = pattern;
        std::filesystem::create_directories(root / "www" / "sub");
        std::ofstream(root / "www" / "index.html") << "<p>hi</p>";
        std::ofstream(root / "secret.txt") << "secret";
        service.setResource("/files");
        service.setOption("directory", (root / "www").string());
    }
    std::filesystem::path root;
    pion::plugins::FileService service;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Site site;
    if (size == 0)
        return 0;
    // The piece size runs from 1 to 64 bytes, chosen by the first byte; the remaining bytes are
    // the request.
    const std::size_t piece = 1 + data[0] % 64;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    std::size_t left = size - 1;

    pion::net::HTTPParser::Parser parser;
    pion::net::HTTPParser::configure(parser);
    std::string pending;
    boost::beast::error_code ec;
    // Each round appends one more piece to the bytes not yet consumed; whatever the parser leaves
    // stays in pending for the next round.
    while (!ec && !parser.is_done()) {
        if (left > 0) {
            const std::size_t take = std::min(piece, left);
            pending.append(bytes, take);
            bytes += take;
            left -= take;
        }
        const std::size_t used = parser.put(boost::asio::buffer(pending), ec);
        // need_more only asks for more input; once none is left, put_eof tells the parser the
        // stream has ended.
        if (ec == boost::beast::http::error::need_more) {
            ec = {};
            if (left == 0) {
                parser.put_eof(ec);
                break;
            }
        }
        pending.erase(0, used);
        // If the parser took nothing and no input remains, the loop would repeat without progress,
        // so the end of the stream is signalled.
        if (!ec && used == 0 && left == 0 && !parser.is_done())
            parser.put_eof(ec);
    }
    // Only a complete message parsed without error goes on to the request and the service.
    if (ec || !parser.is_done())
        return 0;

    pion::net::HTTPRequestPtr request = pion::net::HTTPParser::toRequest(parser.release());
    if (!request)
        return 0;
    (void)request->getHeader("Content-Type");
    (void)pion::net::HTTPTypes::url_decode(request->getQueryString());
    // Called for every request, whatever its resource, so that the resource mapping sees every
    // parsed path.
    const std::string relative = site.service.getRelativeResource(request->getResource());
    // Only GET requests under /files reach the service; io.run then lets any work the service
    // queued on io finish before the next input.
    if (request->getResource().rfind("/files", 0) == 0 && request->getMethod() == "GET") {
        boost::asio::io_context io;
        pion::net::TCPConnectionPtr connection = pion::net::TCPConnection::create(io, nullptr);
        site.service(request, connection);
        io.run();
    }
    return 0;
}
