#include "Logger.h"

#include "documents/LogFileListing.h"
#include "documents/MeasurementExport.h"
#include "movra/xml/nodewriter.h"

#include <utility>

Logger::Logger(Device* owner, std::shared_ptr<RecordingClock> clock)
    : owner(owner),
      msInterval(0),
      sampleCount(0),
      samplesDone(0),
      thread(nullptr),
      finished(false),
      stopRequested(false),
      startSteady(0),
      deviceLeft(false),
      clock(std::move(clock))
{}

Logger::~Logger()
{
    endRecording();
}

void Logger::endRecording()
{
    boost::thread* running;
    {
        boost::recursive_mutex::scoped_lock lock(mutex);
        stop();
        // The waiter owns the thread from here on, so no one else joins or frees it.
        running = thread;
        thread = nullptr;
    }
    // The ending thread needs the Logger lock for its summary and perhaps the device lock
    // for a last sample, so wait with neither held.
    if (running) {
        running->join();
        delete running;
    }
    boost::recursive_mutex::scoped_lock lock(mutex);
    finished = false;
}

bool Logger::stop()
{
    boost::recursive_mutex::scoped_lock lock(mutex);
    if (!isActive())
        return false;
    stopRequested = true;
    thread->interrupt();
    return true;
}

bool Logger::cancel()
{
    boost::recursive_mutex::scoped_lock lock(mutex);
    // A recording already asked to stop keeps that reason: a service that is shut down stops
    // its recording before it disconnects the device.
    if (isActive() && !stopRequested)
        deviceLeft = true;
    return stop();
}

bool Logger::isActive()
{
    boost::recursive_mutex::scoped_lock lock(mutex);
    if (!thread)
        return false;
    if (!finished)
        return true;
    // The thread set `finished` as its last act and needs no lock any more.
    thread->join();
    delete thread;
    thread = nullptr;
    finished = false;
    return false;
}

int Logger::samples()
{
    boost::recursive_mutex::scoped_lock lock(mutex);
    return isActive() ? sampleCount : 0;
}

bool Logger::setSamples(int samples)
{
    boost::recursive_mutex::scoped_lock lock(mutex);
    if (!isActive())
        return false;
    sampleCount = samples;
    return true;
}

boost::filesystem::path Logger::recordingFolder()
{
    boost::recursive_mutex::scoped_lock lock(mutex);
    return isActive() ? folder : boost::filesystem::path();
}

void Logger::writeStatus(movra::xml::oxmlbasestream& out)
{
    boost::recursive_mutex::scoped_lock lock(mutex);
    movra::xml::NodeWriter w(out);
    w.start("loggerStatus");
    if (isActive()) {
        w.attribute("active", "true")
            .attribute("remainingSamples", (long long)sampleCount - samplesDone)
            .attribute("samples", sampleCount)
            .attribute("msInterval", msInterval);
    } else {
        w.attribute("active", "false");
    }
    w.end();
}

void Logger::exportMeasurement(movra::xml::oxmlbasestream& out, const boost::filesystem::path& folder)
{
    ::exportMeasurement(out, folder);
}

void Logger::writeLogFiles(movra::xml::oxmlbasestream& out, const boost::filesystem::path& base)
{
    ::writeLogFiles(out, base);
}
