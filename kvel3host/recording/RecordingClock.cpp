/*
 * Implements RecordingClock on the machine's clocks: std::chrono::steady_clock for the schedule,
 * Boost's microsecond UTC clock for dates, and a Boost sleep loop. system() hands out one shared
 * instance.
 */
#include "RecordingClock.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/thread/thread.hpp>

#include <chrono>

namespace {

class SystemClock : public RecordingClock {
public:
    std::int64_t steadyMicroseconds() override
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    boost::posix_time::ptime universalTime() override { return boost::posix_time::microsec_clock::universal_time(); }

    void sleepUntil(std::int64_t steadyTime) override
    {
        // This check comes before the loop, so a pending interruption ends the call even when the
        // due time has passed and no sleep happens.
        boost::this_thread::interruption_point();
        // A sleep may end early, so the loop measures again and sleeps whatever remains.
        for (std::int64_t left = steadyTime - steadyMicroseconds(); left > 0; left = steadyTime - steadyMicroseconds())
            boost::this_thread::sleep(boost::posix_time::microseconds(left));
    }
};

} // namespace

RecordingClock::~RecordingClock() = default;

std::shared_ptr<RecordingClock> RecordingClock::system()
{
    static const std::shared_ptr<RecordingClock> clock = std::make_shared<SystemClock>();
    return clock;
}
