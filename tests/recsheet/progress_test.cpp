/*
 * Tests how ProgressModel turns a task's step and a detail position into one overall position on a
 * bar of 1000, and how ConsoleProgress prints a line per task and per tenth reached. ProgressModel
 * fields are read directly after each call, so each test depends on the order of its calls.
 */
#include "recsheet/core/Console.h"
#include "recsheet/core/ProgressModel.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(ProgressModel, OverallPositionIsStepsPlusTheDetailFraction)
{
    ProgressModel p;
    p.setTask("Importing measurement data...", 1, 4);
    EXPECT_EQ(p.overallPosition, 0) << "setting the task alone does not move the bar";
    p.setDetail("a.zdat", 25, 100);
    EXPECT_EQ(p.overallPosition, 312); // (0.25 + 1) * 1000 / 4 = 312.5

    p.setTask("Building table...", 0, 2);
    p.setDetailPosition(1, 1);
    // Step 0 of 2 with the detail at 1 of 1 gives (0 + 1) * 1000 / 2 = 500.
    EXPECT_EQ(p.overallPosition, 500);
    p.nextStep("Writing file...");
    // Moving to step 1 with the detail still at 1 of 1 gives (1 + 1) * 1000 / 2 = 1000.
    EXPECT_EQ(p.overallPosition, 1000);
    EXPECT_EQ(p.task, "Writing file...");
}

TEST(ProgressModel, ZeroMakesABarIndeterminateAndKeepsItsNumbers)
{
    ProgressModel p;
    p.setTask("t", 0, 4);
    p.setTask("t", 1, 0);
    EXPECT_TRUE(p.overallIndeterminate);
    EXPECT_EQ(p.stepCount, 4);
    p.nextStep("u"); // still computed with four steps
    // Step 1 becomes step 2 of the four steps kept, so the position is 2 * 1000 / 4 = 500.
    EXPECT_EQ(p.overallPosition, 500);

    p.setDetailPosition(50, 0);
    EXPECT_TRUE(p.detailIndeterminate);
    EXPECT_EQ(p.detailMaximum, 100);
    p.setDetailPosition(60, -1); // position only
    EXPECT_TRUE(p.detailIndeterminate);
    EXPECT_EQ(p.detailPosition, 60);
    p.setDetailPosition(3, 4);
    EXPECT_FALSE(p.detailIndeterminate);
    EXPECT_EQ(p.detailMaximum, 4);

    p.setTask("t", 0, -1); // a negative count changes nothing but the step
    EXPECT_TRUE(p.overallIndeterminate);
    EXPECT_EQ(p.stepCount, 4);
}

TEST(ProgressModel, OverallPositionStaysOnTheBar)
{
    ProgressModel p;
    p.setDetailPosition(10, 20);
    EXPECT_EQ(p.overallPosition, 0) << "no step count yet";
    p.setTask("t", 0, 2);
    p.setDetail("grown", std::int64_t(1) << 40, 1);
    // The detail far beyond its maximum would put the position past 1000, so it is held at the
    // bar's end.
    EXPECT_EQ(p.overallPosition, 1000);
    p.setDetailPosition(-1, -1); // a stream that cannot tell its offset
    EXPECT_EQ(p.overallPosition, 0);
}

TEST(ConsoleProgress, PrintsTasksAndEveryFurtherTenth)
{
    std::ostringstream out;
    ConsoleProgress progress(out);
    progress.start("Import");
    progress.setTask("Importing measurement data...", 0, 1);
    progress.setDetail("a.zdat", 0, 1000);
    // Positions 0 to 1000 in steps of 25 make 41 calls, but a line is printed only when a further
    // tenth is reached.
    for (int at = 0; at <= 1000; at += 25)
        progress.setDetailPosition(at, -1);
    EXPECT_EQ(out.str(), "Import\n"
                         "[0%] Importing measurement data...\n"
                         "[0%] Importing measurement data... a.zdat\n"
                         "[10%] Importing measurement data... a.zdat\n[20%] Importing measurement data... a.zdat\n"
                         "[30%] Importing measurement data... a.zdat\n[40%] Importing measurement data... a.zdat\n"
                         "[50%] Importing measurement data... a.zdat\n[60%] Importing measurement data... a.zdat\n"
                         "[70%] Importing measurement data... a.zdat\n[80%] Importing measurement data... a.zdat\n"
                         "[90%] Importing measurement data... a.zdat\n[100%] Importing measurement data... a.zdat\n");
    EXPECT_FALSE(progress.aborted());
}

} // namespace
