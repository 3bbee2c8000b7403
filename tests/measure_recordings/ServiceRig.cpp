/*
 * Builds a throwaway measurement service for tests: a unique temporary root holding a fake sysfs
 * adapter, a web root and a log folder, an emulated device line, and a web server whose "/dev"
 * service is pointed at them. Tests then talk to it over loopback with exchange, one connection
 * per request, and the destructor tears everything down in reverse.
 */
#include "ServiceRig.h"

#include "DeviceDescription.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/filesystem/operations.hpp>

#include <fstream>
#include <stdexcept>

#include <cstdlib>

namespace fs = boost::filesystem;
namespace http = boost::beast::http;

const kvel3emu::Bytes rigHostKey = {0x00, 0x00, 0x02, 0x42, 0xac, 0x11, 0x00, 0x02};

std::string Reply::header(const std::string& name) const
{
    // Keys are matched exactly as the parser reported the field names; an absent header reads as
    // an empty string.
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

Reply exchange(unsigned short port, const std::string& method, const std::string& target, const std::string& body,
               const std::string& contentType)
{
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    socket.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::loopback(), port));
    http::request<http::string_body> request(http::string_to_verb(method), target, 11);
    request.set(http::field::host, "127.0.0.1");
    if (!contentType.empty())
        request.set(http::field::content_type, contentType);
    request.body() = body;
    // Sets Content-Length from the body, so an empty body still goes out with a length of zero.
    request.prepare_payload();
    http::write(socket, request);

    boost::beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Raised to 1 GiB so that long recording downloads are read whole instead of failing the
    // parse.
    parser.body_limit(1ull << 30);
    http::read(socket, buffer, parser);
    Reply reply;
    reply.status = parser.get().result_int();
    for (const auto& field : parser.get())
        reply.headers[std::string(field.name_string())] = std::string(field.value());
    reply.body = parser.get().body();
    return reply;
}

namespace {

fs::path makeRoot()
{
    std::string pattern = (fs::temp_directory_path() / "kvel3-recordings-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in the string itself and creates the folder, so the returned
    // path is the one made.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

void writeFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path.string()) << text;
}

kvel3emu::DeviceDescription sampleDevice()
{
    return kvel3emu::loadDeviceFile(KVEL3_SOURCE_DIR "/tests/emulator/devices/system.dev");
}

}  // namespace

ServiceRig::ServiceRig() : root(makeRoot()), logs(root / "logfiles"), model(sampleDevice())
{
    // One physical adapter for the adapter-address query.
    writeFile(root / "sys/class/net/eth0/address", "02:42:ac:11:00:02\n");
    // The sysfs files and the environment variable are in place before the server starts, so the
    // service finds the adapter.
    writeFile(root / "sys/class/net/eth0/type", "1\n");
    fs::create_directories(root / "sys/devices/eth0");
    fs::create_symlink(root / "sys/devices/eth0", root / "sys/class/net/eth0/device");
    ::setenv("KVEL3_SYSFS_ROOT", (root / "sys").c_str(), 1);
    fs::create_directories(root / "www");

    model.attach(emulator);
    emulator.start();
    // Port 0 lets the system pick a free port; tests ask getPort for it.
    server = std::make_unique<pion::net::WebServer>(0);
    server->addService("/dev", new MeasureService);
    server->setServiceOption("/dev", "device", emulator.slavePath());
    server->setServiceOption("/dev", "logfile_path", logs.string());
    server->setServiceOption("/dev", "directory", (root / "www").string());
    server->start();
}

ServiceRig::~ServiceRig()
{
    // Server goes before the emulator, so no request reaches a stopped device line; removal errors
    // are ignored.
    server->stop(true);
    server.reset();
    emulator.stop();
    boost::system::error_code ignored;
    fs::remove_all(root, ignored);
}
