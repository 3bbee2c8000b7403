// The recsheet program itself, started as a user would start it.
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace {

struct Outcome {
    int status;
    std::string errors;
};

// Runs the program of this build with the arguments and no display at all.
Outcome runWithoutDisplay(const std::string& arguments)
{
    ScratchDir dir;
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= '" RECSHEET_PROGRAM "' " +
                                arguments + " >/dev/null 2>'" + (dir / "errors") + "'";
    const int result = std::system(command.c_str());
    return {WIFEXITED(result) ? WEXITSTATUS(result) : -1, readBytes(dir / "errors")};
}

TEST(Program, TheWindowNeedsADisplayAndSaysSo)
{
    const Outcome run = runWithoutDisplay("");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("needs a display"), std::string::npos) << run.errors;
}

} // namespace
