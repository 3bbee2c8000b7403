#pragma once

#include <boost/date_time/posix_time/ptime.hpp>

#include <cstdint>
#include <memory>

// The clocks of a recording. The sampling schedule runs on a steady clock, so a jump of
// the system clock neither bursts nor stalls samples; the times written into the
// measurement documents are system-clock (UTC) times.
class RecordingClock {
public:
    virtual ~RecordingClock();

    // Microseconds on a steady clock with an arbitrary origin.
    virtual std::int64_t steadyMicroseconds() = 0;
    // The current UTC time with microseconds.
    virtual boost::posix_time::ptime universalTime() = 0;
    // Sleeps until the steady clock reaches `steadyTime`. It is a boost interruption point
    // even when that time has already passed, so a pending stop always ends the recording
    // here.
    virtual void sleepUntil(std::int64_t steadyTime) = 0;

    // The machine's clocks.
    static std::shared_ptr<RecordingClock> system();
};
