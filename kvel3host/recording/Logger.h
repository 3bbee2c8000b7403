#pragma once

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/thread/recursive_mutex.hpp>
#include <boost/thread/thread.hpp>

#include "RecordingClock.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Device;

namespace movra {
namespace xml {
class oxmlbasestream;
}
} // namespace movra

// The recorder of one device: samples chosen data items at a fixed interval into a
// measurement folder, on a thread of its own.
//
// A row holds only values that the device has just reported: a sample that the device does
// not answer writes no row, and one that finds the device disconnected ends the recording,
// which the event log then reports. A write that fails during a recording (full disk,
// file-size limit) loses its row but never leaves a torn one; it is reported once an episode
// and writing resumes when space returns. The summary counts the rows on disk, however the
// recording ends.
//
// A row's time is the time since the start on the steady clock, so the row times of one
// recording only grow whatever the system clock does; the start itself is dated by the
// system clock.
//
// Lock order on every road: the device lock, then the Logger lock. The recording thread
// releases the Logger lock before it takes the device lock and holds no lock while it
// sleeps; `stop` and `cancel` never wait for the thread, so the device may cancel a
// recording while it holds its own lock. The thread's sleep is a boost interruption point:
// `stop` interrupts it.
class Logger {
public:
    // --- Logger.cpp: construction, the end of a recording, the state and the documents ---

    // The clock drives the sampling schedule and the times in the documents.
    explicit Logger(Device* owner, std::shared_ptr<RecordingClock> clock = RecordingClock::system());
    // Stops a running recording and waits for its thread, holding no lock while it waits.
    virtual ~Logger();

    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // Requests the end of an active recording without waiting for it; whether one was active.
    bool stop();
    // The same, called by the device when it disconnects: a recording not already stopping
    // ends as one that its device left, which the event log reports.
    bool cancel();
    // False when no thread exists; true until the thread has finished; a finished thread is
    // joined and dropped here.
    bool isActive();
    // The sample count while active, else 0.
    int samples();
    // Changes the sample count of an active recording; false when none is active.
    bool setSamples(int samples);
    // The measurement folder of the active recording; empty when none is active.
    boost::filesystem::path recordingFolder();
    // The `loggerStatus` element.
    void writeStatus(movra::xml::oxmlbasestream& out);

    // The measurement-folder documents; they use only their arguments and take no lock.
    // The `.zdat` body of one measurement folder.
    static void exportMeasurement(movra::xml::oxmlbasestream& out, const boost::filesystem::path& folder);
    // The listing element `directory` of the measurement folders under `base`.
    static void writeLogFiles(movra::xml::oxmlbasestream& out, const boost::filesystem::path& base);

    // --- LoggerRecording.cpp: a recording's start and its thread (run, below) ---

    // Begins a new recording into a new measurement folder under `base` and returns true. A
    // recording already running is ended first. The selections are item ids or data-point
    // paths. Throws the file-system error when the folder cannot be created, and a
    // std::runtime_error naming the file when `measurement.xml` or `structure.xml` cannot be
    // written (the folder is removed again); the recorder then stays idle. The caller must hold neither the device lock
    // nor the Logger lock, since a running recording is waited for.
    bool start(const boost::filesystem::path& base, int interval, int samples,
               const std::vector<std::string>& selections);

protected:
    // LoggerRecording.cpp: the recording thread's body.
    void run();
    // LoggerRecording.cpp: the steps of run. A Run holds the thread's locks and what it
    // carries from step to step; each step says which locks it takes and leaves held.
    struct Run;
    void readDeviceIdentity(Run& r);
    void openLogFile(Run& r, int number, const std::vector<std::string>& paths);
    void recordLogFile(Run& r, std::int64_t& next, std::int64_t deadline);
    bool takeSample(Run& r);
    void waitForNextSample(Run& r, std::int64_t& next);
    void closeLogFile(Run& r);
    void finishRecording(Run& r);

    // Logger.cpp: requests the stop, waits for the thread with no lock held and drops it.
    void endRecording();

    // Every field is guarded by `mutex`.
    Device* owner;
    boost::filesystem::path folder;
    int msInterval;
    int sampleCount;
    int samplesDone;
    std::vector<std::string> selection;
    boost::thread* thread;
    bool finished;
    bool stopRequested;
    boost::posix_time::ptime startTime;
    // The steady clock at `startTime`: row times count from here.
    std::int64_t startSteady;
    // Set when the device disconnected before the recording was asked to stop.
    bool deviceLeft;
    boost::recursive_mutex mutex;
    // Set at construction and never changed.
    const std::shared_ptr<RecordingClock> clock;
};
