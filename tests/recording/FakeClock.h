#pragma once

// A recording clock whose time moves only when the recorder sleeps: each sleep jumps the
// steady clock to its target at once. One sleep can be held until the test releases it
// (the recorder then sits in its sleep, where a stop interrupts it), and the system clock
// can be moved against the steady clock.

#include "recording/RecordingClock.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

#include <cstdint>
#include <map>
#include <vector>

class FakeClock : public RecordingClock {
public:
    // The steady clock starts at an arbitrary origin.
    static constexpr std::int64_t origin = 5000000000LL;

    explicit FakeClock(const boost::posix_time::ptime& wall) : wall_(wall) {}

    std::int64_t steadyMicroseconds() override
    {
        boost::unique_lock<boost::mutex> lock(mutex_);
        return steady_;
    }

    boost::posix_time::ptime universalTime() override
    {
        boost::unique_lock<boost::mutex> lock(mutex_);
        return wall_ + boost::posix_time::microseconds(steady_ - origin);
    }

    void sleepUntil(std::int64_t steadyTime) override
    {
        boost::this_thread::interruption_point();
        boost::unique_lock<boost::mutex> lock(mutex_);
        sleeps_.push_back(steadyTime);
        if (sleeps_.size() == holdAt_) {
            held_ = true;
            changed_.notify_all();
            while (held_)
                changed_.wait(lock); // an interruption point, like a real sleep
        }
        if (steadyTime > steady_)
            steady_ = steadyTime;
        const auto jump = jumps_.find(sleeps_.size());
        if (jump != jumps_.end())
            wall_ += boost::posix_time::microseconds(jump->second);
        const auto over = oversleeps_.find(sleeps_.size());
        if (over != oversleeps_.end())
            steady_ += over->second; // the system clock follows the steady one
    }

    // The n-th sleep (from 1) waits until release().
    void holdAtSleep(std::size_t n)
    {
        boost::unique_lock<boost::mutex> lock(mutex_);
        holdAt_ = n;
    }
    // Waits until the held sleep is reached; false after a generous time-out.
    bool waitUntilHeld()
    {
        boost::unique_lock<boost::mutex> lock(mutex_);
        return changed_.timed_wait(lock, boost::posix_time::seconds(30), [this] { return held_; });
    }
    void release()
    {
        boost::unique_lock<boost::mutex> lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    // After the n-th sleep the system clock moves by `microseconds` against the steady one.
    void jumpAfterSleep(std::size_t n, std::int64_t microseconds)
    {
        boost::unique_lock<boost::mutex> lock(mutex_);
        jumps_[n] = microseconds;
    }
    // The n-th sleep ends `microseconds` after its target on both clocks (a thread that was
    // not scheduled, a machine that slept).
    void oversleepAt(std::size_t n, std::int64_t microseconds)
    {
        boost::unique_lock<boost::mutex> lock(mutex_);
        oversleeps_[n] = microseconds;
    }
    void setWall(const boost::posix_time::ptime& wall)
    {
        boost::unique_lock<boost::mutex> lock(mutex_);
        wall_ = wall - boost::posix_time::microseconds(steady_ - origin);
    }
    // The steady times the recorder asked to sleep until, relative to the origin.
    std::vector<std::int64_t> sleeps()
    {
        boost::unique_lock<boost::mutex> lock(mutex_);
        std::vector<std::int64_t> relative;
        for (std::int64_t s : sleeps_)
            relative.push_back(s - origin);
        return relative;
    }

private:
    boost::mutex mutex_;
    boost::condition_variable changed_;
    std::int64_t steady_ = origin;
    boost::posix_time::ptime wall_;
    std::vector<std::int64_t> sleeps_;
    std::size_t holdAt_ = 0;
    bool held_ = false;
    std::map<std::size_t, std::int64_t> jumps_;
    std::map<std::size_t, std::int64_t> oversleeps_;
};
