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

void Logger::run()
{
    Lock loggerLock(mutex);
    // The schedule is absolute on the steady clock: sample i is due at t0 + i x interval.
    const std::int64_t t0 = clock->steadyMicroseconds();
    const std::vector<std::string> ids = selection;
    const boost::filesystem::path where = folder;
    const std::int64_t started = startSteady;
    loggerLock.unlock();

    Lock deviceLock(owner->mutex, boost::defer_lock);
    std::string serial;
    std::string port;
    std::unique_ptr<LogFile> file;
    WriteTrouble trouble;
    int rowsWritten = 0;
    try {
        deviceLock.lock();
        if (FolderEntry* entry = owner->findEntry(itempath::serialNumber))
            serial = owner->getValueText(entry);
        port = owner->port();
        deviceLock.unlock();
        std::uint64_t tables = 0;
        const std::vector<std::string> paths = lookUpInSlices(*owner, ids, pathSlice, tables);

        loggerLock.lock();
        std::int64_t next = t0;
        std::int64_t deadline = t0;
        for (int k = 0; samplesDone < sampleCount && !stopRequested && !deviceLeft; ++k) {
            // The header names every selection, so it is built and written without the
            // Logger lock, which every status element waits for.
            loggerLock.unlock();
            file.reset(new LogFile(where / (std::to_string(k) + ".log"), paths));
            trouble.write(file->path(), file->begin());
            loggerLock.lock();
            deadline += logFileSpan;
            while (next < deadline && !stopRequested) {
                // Never wait for the device while holding the Logger lock.
                loggerLock.unlock();
                deviceLock.lock();
                loggerLock.lock();
                owner->requestUpdates(ids);
                // Values the device did not just report are no sample: the bank images
                // would give the values of an earlier read, or none at all.
                const bool answered = owner->handleUpdateRequests() == Protocol::success;
                if (!owner->isConnected()) {
                    // A disconnect in this read has cancelled the recording already; one
                    // before it has not, unless a stop came first.
                    if (!stopRequested)
                        deviceLeft = true;
                    break;
                }
                std::string values;
                std::string dtime;
                if (answered) {
                    values = owner->getValues(ids);
                    dtime = rowTime(clock->steadyMicroseconds() - started);
                }
                deviceLock.unlock();
                // A row holds a value of every selection: written without the Logger lock too.
                loggerLock.unlock();
                if (answered) {
                    const std::error_code written = file->writeRow(dtime, values);
                    trouble.row(file->path(), written);
                    if (!written)
                        ++rowsWritten;
                }
                loggerLock.lock();

                // An interval of 0 or less takes the samples back to back; it must not
                // drive the due time ever further into the past.
                if (msInterval > 0)
                    next += static_cast<std::int64_t>(msInterval) * 1000;
                loggerLock.unlock();
                clock->sleepUntil(next);
                loggerLock.lock();
                if (++samplesDone >= sampleCount)
                    break;
            }
            if (deviceLock.owns_lock())
                deviceLock.unlock();
            trouble.write(file->path(), file->close());
            file.reset();
        }
    } catch (const std::exception& e) {
        traceRecordingFailed(std::cout, e.what());
    } catch (...) {
        // Above all the interruption of the sleep by `stop`.
        traceRecordingInterrupted(std::cout);
    }

    if (deviceLock.owns_lock())
        deviceLock.unlock();
    // A broken-off log file ends after its last row, without its end tag.
    file.reset();
    if (!loggerLock.owns_lock())
        loggerLock.lock();
    try {
        Summary summary;
        summary.setInterval(msInterval);
        // The rows on disk, however the recording ended.
        summary.setSamples(rowsWritten);
        summary.setSerial(serial);
        trouble.write(where / "summary.xml", summary.save(where));
    } catch (const std::exception& e) {
        traceSummaryFailed(std::cout, e.what());
    }
    if (deviceLeft)
        reportDeviceLeft(std::cout, port, where, rowsWritten);
    finished = true;
}
