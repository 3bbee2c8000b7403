#include "documents_support.h"

#include "documents/MeasurementExport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <set>
#include <string>
#include <thread>

namespace {

// A log file exported again and again while another thread writes it in small pieces,
// each flushed to disk, as the recorder's stream may flush part of a row: every export
// shows whole rows only, and the rows it shows are the first ones of the file.
TEST(GrowingLogFile, EveryExportShowsOnlyWholeRows)
{
    ScratchDir dir;
    std::string lines = recorded::logHeader.substr(recorded::logHeader.find('\n') + 1);
    for (int i = 0; i < 400; ++i)
        lines += recorded::row("00000" + std::to_string(10 + i % 90) + ".000001",
                               "123456 " + std::to_string(i) + " a&amp;b");
    std::string copied; // the lines as the compact copy writes them
    std::set<std::size_t> lineEnds = {0};
    for (std::size_t at = 0, end; (end = lines.find('\n', at)) != std::string::npos; at = end + 1) {
        copied += lines.substr(at, end - at);
        lineEnds.insert(copied.size());
    }
    const std::string file = "<?xml version=\"1.0\"?><samples>\n" + lines;
    const std::string summary = "<summary interval=\"?\" samples=\"?\" serial=\"?\"/>";

    std::atomic<bool> done{false};
    std::atomic<int> exports{0};
    std::atomic<bool> readerGone{false};
    std::thread writer([&] {
        std::ofstream out((dir.path() / "0.log").string(), std::ios::binary);
        int pieces = 0;
        for (std::size_t at = 0, piece = 1; at < file.size(); at += piece, piece = piece % 13 + 1) {
            out.write(file.data() + at, static_cast<std::streamsize>(std::min(piece, file.size() - at))).flush();
            // Now and then wait for an export to begin, and go on writing under it.
            if (++pieces % 50 == 0) {
                for (const int seen = exports; exports == seen && !readerGone;)
                    std::this_thread::yield();
            }
        }
        done = true;
    });
    struct Joiner {
        std::thread& thread;
        std::atomic<bool>& readerGone;
        ~Joiner()
        {
            readerGone = true;
            thread.join();
        }
    } joiner{writer, readerGone};

    for (bool last = false; !last;) {
        last = done;
        ++exports;
        const std::string body =
            compactOutput([&](movra::xml::oxmlbasestream& out) { exportMeasurement(out, dir.path()); });
        ASSERT_GE(body.size(), summary.size());
        ASSERT_EQ(body.substr(body.size() - summary.size()), summary);
        const std::string samples = body.substr(0, body.size() - summary.size());
        if (samples.empty())
            continue;
        ASSERT_EQ(samples.substr(0, 9), "<samples>") << samples;
        ASSERT_EQ(samples.substr(samples.size() - 10), "</samples>") << samples;
        const std::string shown = samples.substr(9, samples.size() - 19);
        ASSERT_EQ(copied.compare(0, shown.size(), shown), 0) << shown;
        ASSERT_EQ(lineEnds.count(shown.size()), 1u) << shown;
        if (last) {
            EXPECT_EQ(shown, copied);
        }
    }
}

} // namespace
