#include "recsheet/core/Console.h"
#include "recsheet/core/Display.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(ConsoleQuestions, NobodyAnswersSoTheAnswerIsNo)
{
    std::ostringstream out;
    ConsoleQuestions questions(out);
    EXPECT_FALSE(questions.askYesNo("bad.zdat failed\nDo you want to proceed the import?", "Error during conversion"));
    questions.tell("unsupported file extension", "Error during conversion");
    EXPECT_EQ(out.str(), "Error during conversion: bad.zdat failed\nDo you want to proceed the import?\n"
                         "No one can answer here: taking No.\n"
                         "Error during conversion: unsupported file extension\n");
}

TEST(ConsoleLog, StatusRepeatingTheLastLineIsNotPrintedTwice)
{
    std::ostringstream out;
    ConsoleLog log(out);
    log.log("Importing data from a.zdat");
    // This status equals the last log line and is not printed. The next, different status is
    // printed.
    log.setStatus("Importing data from a.zdat");
    log.setStatus("Successfully imported 3 rows with 2 values.");
    EXPECT_EQ(out.str(), "Importing data from a.zdat\nSuccessfully imported 3 rows with 2 values.\n");
}

TEST(Display, NamedDisplayAndAPlatformThatDraws)
{
    struct Case {
        const char* display;
        const char* wayland;
        const char* platform;
        bool shown;
    };
    // A display counts only when it is not empty. With a display, the offscreen and minimal
    // platforms still mean no display. xcb alone, with no display named, is false.
    const Case cases[] = {
        {":0", nullptr, nullptr, true},     {nullptr, "wayland-0", nullptr, true}, {"", "", nullptr, false},
        {nullptr, nullptr, nullptr, false}, {":0", nullptr, "offscreen", false},   {":0", nullptr, "minimal", false},
        {":0", nullptr, "xcb", true},       {nullptr, nullptr, "xcb", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hasDisplay(c.display, c.wayland, c.platform), c.shown)
            << (c.display ? c.display : "-") << ' ' << (c.wayland ? c.wayland : "-") << ' '
            << (c.platform ? c.platform : "-");
}

} // namespace
