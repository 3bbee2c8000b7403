#include "recording/Logger.h"

#include "movra/xml/oxmlstream.h"

#include <boost/thread/thread.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// A recorder whose thread stands in for a recording: it sleeps until stopped (or ends at
// once), then finishes as a recording does.
class ScriptedLogger : public Logger {
public:
    ScriptedLogger() : Logger(nullptr) {}
    // The thread runs a member of this class, so it must end before this part is gone.
    ~ScriptedLogger() override { endRecording(); }

    void begin(int interval, int count, int done, bool untilStopped)
    {
        boost::recursive_mutex::scoped_lock lock(mutex);
        msInterval = interval;
        sampleCount = count;
        samplesDone = done;
        stopRequested = false;
        finished = false;
        thread = new boost::thread([this, untilStopped] { run(untilStopped); });
    }

    bool stopWasRequested()
    {
        boost::recursive_mutex::scoped_lock lock(mutex);
        return stopRequested;
    }

private:
    void run(bool untilStopped)
    {
        if (untilStopped) {
            try {
                boost::this_thread::sleep(boost::posix_time::hours(1));
            } catch (const boost::thread_interrupted&) {}
        }
        boost::recursive_mutex::scoped_lock lock(mutex);
        finished = true;
    }
};

std::string statusOf(Logger& logger)
{
    std::ostringstream text;
    movra::xml::oxmlstream out(text, true);
    logger.writeStatus(out);
    return text.str();
}

TEST(Logger, IdleRecorder)
{
    ScriptedLogger logger;
    EXPECT_FALSE(logger.isActive());
    EXPECT_FALSE(logger.stop());
    EXPECT_FALSE(logger.cancel());
    EXPECT_FALSE(logger.stopWasRequested());
    EXPECT_EQ(logger.samples(), 0);
    EXPECT_FALSE(logger.setSamples(5));
    EXPECT_EQ(statusOf(logger), "<loggerStatus active=\"false\"/>");
}

TEST(Logger, ActiveRecordingStatusAndStop)
{
    ScriptedLogger logger;
    logger.begin(1000, 60, 48, true);
    EXPECT_TRUE(logger.isActive());
    EXPECT_EQ(statusOf(logger),
              "<loggerStatus active=\"true\" remainingSamples=\"12\" samples=\"60\" msInterval=\"1000\"/>");
    EXPECT_TRUE(logger.setSamples(50));
    EXPECT_EQ(logger.samples(), 50);
    EXPECT_TRUE(logger.stop());
    EXPECT_TRUE(logger.stopWasRequested());
    while (logger.isActive()) // until the interrupted thread has finished and is reaped
        boost::this_thread::yield();
    EXPECT_EQ(statusOf(logger), "<loggerStatus active=\"false\"/>");
    EXPECT_FALSE(logger.stop());
}

TEST(Logger, FinishedRecordingIsReapedByTheNextCheck)
{
    ScriptedLogger logger;
    logger.begin(10, 3, 3, false);
    while (logger.isActive())
        boost::this_thread::yield();
    EXPECT_EQ(logger.samples(), 0);
    EXPECT_FALSE(logger.setSamples(4));
    EXPECT_EQ(statusOf(logger), "<loggerStatus active=\"false\"/>");
}

TEST(Logger, DestructionEndsARunningRecording)
{
    auto* logger = new ScriptedLogger;
    logger->begin(1000, 100, 0, true);
    delete logger; // returns only once the thread has ended
}

} // namespace
