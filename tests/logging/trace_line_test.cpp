// The one way out of the server's trace: a text goes out whole with its line end, and the
// lines of threads writing at once never mix, whatever stream they share.

#include "movra/logging/trace_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

using movra::logging::traceLine;

TEST(TraceLine, TextAndItsLineEndGoOutTogetherUntouchedByTheStreamsFormat)
{
    const struct {
        std::string text;
        std::string end;
        std::string expected;
    } cases[] = {
        {"*** START", "\n", "*** START\n"},
        {"", "\n", "\n"},
        {"a\nblock\n", "\n", "a\nblock\n\n"},
        {"\nparsing xml", "", "\nparsing xml"},
        {std::string("nul\0byte", 8), "\n", std::string("nul\0byte\n", 9)},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        out.width(40);
        out.fill('#');
        if (c.end == "\n")
            traceLine(out, c.text);
        else
            traceLine(out, c.text, c.end);
        EXPECT_EQ(out.str(), c.expected);
    }
}

// A plain string stream has no lock of its own: only the writer's lock keeps the lines apart.
TEST(TraceLine, LinesOfThreadsAtOnceStayWhole)
{
    constexpr int threads = 8;
    constexpr int linesEach = 2000;
    std::ostringstream out;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([&out, t] {
            const std::string line = "writer " + std::to_string(t) + " " + std::string(60, static_cast<char>('a' + t));
            for (int i = 0; i < linesEach; ++i)
                traceLine(out, line);
        });
    }
    for (std::thread& writer : writers)
        writer.join();

    std::vector<int> counts(threads);
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) {
        const int t = line.size() > 7 ? line[7] - '0' : -1;
        ASSERT_TRUE(t >= 0 && t < threads) << line;
        ASSERT_EQ(line, "writer " + std::to_string(t) + " " + std::string(60, static_cast<char>('a' + t)));
        ++counts[static_cast<std::size_t>(t)];
    }
    for (int count : counts)
        EXPECT_EQ(count, linesEach);
}
