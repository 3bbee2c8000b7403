// The zdat download sent as the measurement folder is read: its bytes against the document
// written whole, a client that goes away half-way, a recording that grows meanwhile, and one
// that is deleted or fails meanwhile.
#include "measure/ZdatDownload.h"
#include "ReplyChecks.h"
#include "ServiceRig.h"
#include "tests/support/MeasurementBodies.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/filesystem/operations.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

namespace fs = boost::filesystem;
namespace http = boost::beast::http;

namespace {

const std::string declaration = "<?xml version=\"1.0\"?>";
const std::string name = "20240305T103012";

// Files in the layout the download writes (no line breaks, single blanks), so that the
// expected body is simply their contents after the declaration, one after the other.
struct Recording {
    explicit Recording(const fs::path& logs) : folder(logs / name) { fs::create_directories(folder); }

    void write(const std::string& file, const std::string& content, std::ios::openmode mode = std::ios::trunc)
    {
        std::ofstream((folder / file).string(), std::ios::binary | std::ios::out | mode) << content;
    }

    static std::string rows(int first, int count)
    {
        std::string text;
        for (int r = first; r < first + count; ++r)
            text += "<row dtime=\"" + std::to_string(1000000 + r) + ".000250\">" + std::to_string(r % 977) + " 12.5 " +
                    std::to_string(r) + "</row>";
        return text;
    }

    static std::string samples(const std::string& rows)
    {
        return "<samples><value path=\":$DEVICE:A\"/><value path=\":$DEVICE:B\"/><value path=\":$DEVICE:C\"/>" + rows +
               "</samples>";
    }

    // measurement.xml, structure.xml and a summary.
    void writeFrame()
    {
        write("measurement.xml", declaration + measurement);
        write("structure.xml", declaration + structure);
        write("summary.xml", declaration + summary);
    }

    // The document of the parts between its frame.
    static std::string document(const std::string& logs)
    {
        return declaration + "<zdat version=\"2.1\">" + measurement + structure + logs + summary + "</zdat>";
    }

    static inline const std::string measurement = "<measurement time=\"2024-03-05T09:30:12Z\" interval=\"1000\"/>";
    static inline const std::string structure =
        "<structure><folder name=\"$DEVICE\"><data name=\"A\" type=\"97\" id=\"1\">1.25</data></folder></structure>";
    static inline const std::string summary = "<summary interval=\"1000\" samples=\"9\" serial=\"S-1\"/>";

    fs::path folder;
};

// The process's open files inside `folder`.
int filesOpenIn(const fs::path& folder)
{
    const std::string prefix = fs::canonical(folder).string() + "/";
    int count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) {
        boost::system::error_code error;
        const fs::path target = fs::read_symlink(entry.path(), error);
        if (!error && target.string().compare(0, prefix.size(), prefix) == 0)
            ++count;
    }
    return count;
}

// A client that reads the download's first bytes and then stops reading, with a small
// receive buffer, so that the server is held in the middle of a long recording.
class PausedClient {
public:
    explicit PausedClient(unsigned short port) : socket(io)
    {
        socket.open(boost::asio::ip::tcp::v4());
        socket.set_option(boost::asio::socket_base::receive_buffer_size(4096));
        socket.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::loopback(), port));
        const std::string request =
            "GET /dev/logfiles/" + name + ".zdat HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        boost::asio::write(socket, boost::asio::buffer(request));
        while (buffer.size() < 64 * 1024)
            buffer.commit(socket.read_some(buffer.prepare(16 * 1024)));
    }

    http::response<http::string_body> readRest()
    {
        http::response_parser<http::string_body> parser;
        parser.body_limit(1ull << 30);
        http::read(socket, buffer, parser);
        return parser.release();
    }

    void close() { socket.close(); }

private:
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket;
    boost::beast::flat_buffer buffer;
};

// Long enough that the socket buffers between server and client cannot hold it.
constexpr int longLogRows = 160000;

bool until(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(ZdatDownload, SameBytesAsTheWholeDocumentAcrossManyChunks)
{
    ServiceRig rig;
    Recording recording(rig.logs);
    recording.writeFrame();
    std::string logs;
    // Files of a few rows and files of many chunks; the last one still being written, with a
    // row torn off at its end and no end tag.
    for (int n = 0; n < 4; ++n) {
        const std::string rows = Recording::rows(n * 10000, n % 2 == 0 ? 3 : 9000);
        recording.write(std::to_string(n) + ".log", declaration + Recording::samples(rows));
        logs += Recording::samples(rows);
    }
    const std::string growing = Recording::samples(Recording::rows(50000, 5000));
    recording.write("4.log", declaration + growing.substr(0, growing.size() - 25));
    logs += Recording::samples(Recording::rows(50000, 4999));
    recording.write("6.log", declaration + Recording::samples(Recording::rows(0, 1))); // after a gap

    const HttpReply reply = rig.get("logfiles/" + name + ".zdat");
    EXPECT_EQ(reply.status, 200u);
    EXPECT_EQ(reply.header("Content-Type"), "application/zdat");
    EXPECT_EQ(reply.header("Content-Disposition"), "");
    EXPECT_TRUE(reply.chunked);
    EXPECT_GT(reply.body.size(), 8 * ZdatDownload::pieceSize);
    EXPECT_EQ(reply.body, Recording::document(logs));
    EXPECT_EQ(reply.body, wholeZdatDocument(recording.folder));

    // A folder that does not exist, and one that is empty, name no recording.
    EXPECT_EQ(rig.get("logfiles/20240305T000000.zdat").status, 404u);
    fs::create_directories(rig.logs / "20240305T000001");
    EXPECT_EQ(rig.get("logfiles/20240305T000001.zdat").status, 404u);
}

TEST(ZdatDownload, ClientClosingHalfWayLeavesNothingOpen)
{
    ServiceRig rig;
    Recording recording(rig.logs);
    recording.writeFrame();
    recording.write("0.log", declaration + Recording::samples(Recording::rows(0, longLogRows)));
    {
        PausedClient client(rig.server->getPort());
        // The server is held inside the log file: the download is under way, not done.
        EXPECT_EQ(filesOpenIn(recording.folder), 1);
        client.close();
    }
    EXPECT_TRUE(until([&] { return filesOpenIn(recording.folder) == 0; }));
    // The server serves on.
    EXPECT_EQ(rig.get("logfiles/" + name + ".zdat").status, 200u);
    EXPECT_EQ(filesOpenIn(recording.folder), 0);
}

TEST(ZdatDownload, RecordingThatGrowsDuringTheDownload)
{
    ServiceRig rig;
    Recording recording(rig.logs);
    recording.writeFrame();
    const std::string first = Recording::samples(Recording::rows(0, longLogRows));
    recording.write("0.log", declaration + first);
    const std::string head = declaration + "<samples><value path=\":$DEVICE:A\"/><value path=\":$DEVICE:B\"/>"
                                           "<value path=\":$DEVICE:C\"/>";
    recording.write("1.log", head + Recording::rows(longLogRows, 2));

    PausedClient client(rig.server->getPort());
    // While the client has read only the start: the open file gets rows and a torn one, and
    // the recorder moves on to the next file.
    recording.write("1.log", Recording::rows(longLogRows + 2, 3) + "<row dtime=\"0000009.0", std::ios::app);
    recording.write("2.log", declaration + Recording::samples(Recording::rows(0, 2)));
    const http::response<http::string_body> reply = client.readRest();

    EXPECT_EQ(reply.body(), Recording::document(first + Recording::samples(Recording::rows(longLogRows, 5)) +
                                                Recording::samples(Recording::rows(0, 2))));
    EXPECT_TRUE(wellFormed(reply.body()));
}

// Part of a recording must not look like all of it: a folder deleted while its download is
// under way, or a log file that cannot be read, cuts the response off.
TEST(ZdatDownload, AFolderLostOrFailingOnTheWayCutsTheResponseOff)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path& folder)> spoil;
    };
    const Case cases[] = {
        {"folder deleted", [](const fs::path& folder) { fs::remove_all(folder); }},
        // Reading the memory of the server's process at address 0 fails with an I/O error.
        {"log file unreadable",
         [](const fs::path& folder) {
             fs::remove(folder / "1.log");
             fs::create_symlink("/proc/self/mem", folder / "1.log");
         }},
    };
    for (const Case& spoiled : cases) {
        SCOPED_TRACE(spoiled.what);
        ServiceRig rig;
        Recording recording(rig.logs);
        recording.writeFrame();
        recording.write("0.log", declaration + Recording::samples(Recording::rows(0, longLogRows)));
        recording.write("1.log", declaration + Recording::samples(Recording::rows(0, 2)));
        PausedClient client(rig.server->getPort());
        spoiled.spoil(recording.folder);
        EXPECT_THROW(client.readRest(), boost::system::system_error);
    }
}

} // namespace
