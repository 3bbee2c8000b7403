// Starting a recording and the recording thread.

#include "Logger.h"

#include "device/Device.h"
#include "documents/LogFile.h"
#include "documents/NewMeasurementFolder.h"
#include "documents/Summary.h"
#include "documents/TimeText.h"
#include "ktprot/Protocol.h"
#include "RecordingStartFiles.h"
#include "RecordingTrace.h"
#include "tree/ItemPaths.h"
#include "WriteTrouble.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <utility>

namespace {

using Lock = boost::unique_lock<boost::recursive_mutex>;

// Every log file covers this span of the sampling schedule.
const std::int64_t logFileSpan = 30LL * 60 * 1000000;

// Selections are looked up this many at a time under one hold of the device lock.
const std::size_t lookupSlice = 2048;

// Runs `lookup` (a Device operation over a slice of `items`, giving one text per item) a
// slice at a time, each slice under a hold of the device lock of its own, so that a selection
// of any length never keeps requests and samples from the device for long. Should the tables
// be built anew between slices, the lookups start over; `tables` receives the generation of
// the tables they saw.
template <typename Lookup>
std::vector<std::string> lookUpInSlices(Device& device, const std::vector<std::string>& items, Lookup lookup,
                                        std::uint64_t& tables)
{
    for (;;) {
        std::vector<std::string> results;
        results.reserve(items.size());
        bool sameTables = true;
        std::size_t at = 0;
        do {
            Lock lock(device.mutex);
            if (at == 0)
                tables = device.generation();
            else if (device.generation() != tables)
                sameTables = false;
            const std::size_t end = std::min(items.size(), at + lookupSlice);
            if (sameTables) {
                const std::vector<std::string> found =
                    lookup(device, std::vector<std::string>(items.begin() + at, items.begin() + end));
                results.insert(results.end(), found.begin(), found.end());
            }
            at = end;
        } while (at < items.size() && sameTables);
        if (sameTables)
            return results;
    }
}

std::vector<std::string> resolveSlice(Device& device, const std::vector<std::string>& selections)
{
    return device.resolveIds(selections);
}

std::vector<std::string> pathSlice(Device& device, const std::vector<std::string>& ids)
{
    std::vector<std::string> paths;
    paths.reserve(ids.size());
    for (const std::string& id : ids)
        paths.push_back(device.getPath(id));
    return paths;
}

} // namespace

bool Logger::start(const boost::filesystem::path& base, int interval, int samples,
                   const std::vector<std::string>& selections)
{
    Lock deviceLock(owner->mutex, boost::defer_lock);
    Lock loggerLock(mutex, boost::defer_lock);
    std::vector<std::string> ids;
    // Wait for a running recording and resolve the selections with no lock held; should
    // another start slip in meanwhile, its recording is ended the same way, and should the
    // device's tables be built anew, the selections are resolved again.
    for (;;) {
        endRecording();
        std::uint64_t tables = 0;
        ids = lookUpInSlices(*owner, selections, resolveSlice, tables);
        deviceLock.lock();
        loggerLock.lock();
        if (!thread && owner->generation() == tables)
            break;
        loggerLock.unlock();
        deviceLock.unlock();
    }

    folder = base;
    msInterval = interval;
    sampleCount = samples;
    samplesDone = 0;
    selection = std::move(ids);

    // One reading of the clock names the folder and dates the recording, so the name is
    // the start second unless that name was taken.
    const boost::posix_time::ptime now = clock->universalTime();
    startSteady = clock->steadyMicroseconds();
    folder = createMeasurementFolder(base, toLocalTime(now));
    startTime = now;
    // A recording whose folder cannot take even these documents would only pretend to run.
    std::error_code error = writeMeasurementFile(folder, startTime, msInterval, sampleCount);
    const char* failed = "measurement.xml";
    if (!error) {
        error = writeStructureFile(folder, *owner);
        failed = "structure.xml";
    }
    if (error) {
        const std::string text = reportStartRefused(folder / failed, error);
        boost::system::error_code ignored;
        boost::filesystem::remove_all(folder, ignored);
        throw std::runtime_error(text);
    }

    stopRequested = false;
    deviceLeft = false;
    finished = false;
    // The thread begins with the Logger lock, so it waits until this call has returned.
    thread = new boost::thread(&Logger::run, this);
    return true;
}

// What the recording thread carries from step to step. It takes the Logger lock for the
// start's settings and gives it back; the Logger lock that finishRecording takes is given back
// when the Run goes, at the end of the thread.
struct Logger::Run {
    explicit Run(Logger& logger)
        : loggerLock(logger.mutex),
          t0(logger.clock->steadyMicroseconds()),
          ids(logger.selection),
          where(logger.folder),
          started(logger.startSteady),
          deviceLock(logger.owner->mutex, boost::defer_lock)
    {
        loggerLock.unlock();
    }

    Lock loggerLock;
    // The schedule is absolute on the steady clock: sample i is due at t0 + i x interval.
    const std::int64_t t0;
    const std::vector<std::string> ids;
    const boost::filesystem::path where;
    const std::int64_t started;
    Lock deviceLock;
    std::string serial;
    std::string port;
    std::unique_ptr<LogFile> file;
    WriteTrouble trouble;
    int rowsWritten = 0;
};

void Logger::run()
{
    Run r(*this);
    try {
        readDeviceIdentity(r);
        std::uint64_t tables = 0;
        const std::vector<std::string> paths = lookUpInSlices(*owner, r.ids, pathSlice, tables);

        r.loggerLock.lock();
        std::int64_t next = r.t0;
        std::int64_t deadline = r.t0;
        for (int k = 0; samplesDone < sampleCount && !stopRequested && !deviceLeft; ++k) {
            openLogFile(r, k, paths);
            deadline += logFileSpan;
            recordLogFile(r, next, deadline);
            closeLogFile(r);
        }
    } catch (const std::exception& e) {
        traceRecordingFailed(std::cout, e.what());
    } catch (...) {
        // Above all the interruption of the sleep by `stop`.
        traceRecordingInterrupted(std::cout);
    }
    finishRecording(r);
}

// Holds the device lock, and no other, for the serial number and the port.
void Logger::readDeviceIdentity(Run& r)
{
    r.deviceLock.lock();
    if (FolderEntry* entry = owner->findEntry(itempath::serialNumber))
        r.serial = owner->getValueText(entry);
    r.port = owner->port();
    r.deviceLock.unlock();
}

// Called and returns with the Logger lock. The header names every selection, so it is built
// and written without the Logger lock, which every status element waits for.
void Logger::openLogFile(Run& r, int number, const std::vector<std::string>& paths)
{
    r.loggerLock.unlock();
    r.file.reset(new LogFile(r.where / (std::to_string(number) + ".log"), paths));
    r.trouble.write(r.file->path(), r.file->begin());
    r.loggerLock.lock();
}

// The samples due before the deadline, or until the recording stops or its device leaves.
// Called and returns with the Logger lock; a device that left leaves the device lock held.
void Logger::recordLogFile(Run& r, std::int64_t& next, std::int64_t deadline)
{
    while (next < deadline && !stopRequested) {
        if (!takeSample(r))
            break;
        waitForNextSample(r, next);
        if (++samplesDone >= sampleCount)
            break;
    }
}

// One sample: false, with both locks held, when the device has left. Otherwise true with the
// Logger lock alone, after the row is written where the device answered.
bool Logger::takeSample(Run& r)
{
    // Never wait for the device while holding the Logger lock.
    r.loggerLock.unlock();
    r.deviceLock.lock();
    r.loggerLock.lock();
    owner->requestUpdates(r.ids);
    // Values the device did not just report are no sample: the bank images would give the
    // values of an earlier read, or none at all.
    const bool answered = owner->handleUpdateRequests() == Protocol::success;
    if (!owner->isConnected()) {
        // A disconnect in this read has cancelled the recording already; one before it has
        // not, unless a stop came first.
        if (!stopRequested)
            deviceLeft = true;
        return false;
    }
    std::string values;
    std::string dtime;
    if (answered) {
        values = owner->getValues(r.ids);
        dtime = rowTime(clock->steadyMicroseconds() - r.started);
    }
    r.deviceLock.unlock();
    // A row holds a value of every selection: written without the Logger lock too.
    r.loggerLock.unlock();
    if (answered) {
        const std::error_code written = r.file->writeRow(dtime, values);
        r.trouble.row(r.file->path(), written);
        if (!written)
            ++r.rowsWritten;
    }
    r.loggerLock.lock();
    return true;
}

// Called and returns with the Logger lock; holds no lock while it sleeps.
void Logger::waitForNextSample(Run& r, std::int64_t& next)
{
    // An interval of 0 or less takes the samples back to back; it must not drive the due time
    // ever further into the past.
    if (msInterval > 0)
        next += static_cast<std::int64_t>(msInterval) * 1000;
    r.loggerLock.unlock();
    clock->sleepUntil(next);
    r.loggerLock.lock();
}

// With the Logger lock: gives back a device lock still held and closes the log file.
void Logger::closeLogFile(Run& r)
{
    if (r.deviceLock.owns_lock())
        r.deviceLock.unlock();
    r.trouble.write(r.file->path(), r.file->close());
    r.file.reset();
}

// However the recording ended: the device lock given back, a broken-off log file dropped
// (it ends after its last row, without its end tag), then with the Logger lock the summary,
// the report of a device that left and the end of the thread's work.
void Logger::finishRecording(Run& r)
{
    if (r.deviceLock.owns_lock())
        r.deviceLock.unlock();
    r.file.reset();
    if (!r.loggerLock.owns_lock())
        r.loggerLock.lock();
    try {
        Summary summary;
        summary.setInterval(msInterval);
        // The rows on disk, however the recording ended.
        summary.setSamples(r.rowsWritten);
        summary.setSerial(r.serial);
        r.trouble.write(r.where / "summary.xml", summary.save(r.where));
    } catch (const std::exception& e) {
        traceSummaryFailed(std::cout, e.what());
    }
    if (deviceLeft)
        reportDeviceLeft(std::cout, r.port, r.where, r.rowsWritten);
    finished = true;
}
