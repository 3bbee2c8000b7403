#include "MeasureService.h"

#include "DocumentReply.h"
#include "documents/LogFileListing.h"
#include "documents/MeasurementFolderName.h"
#include "MeasureTrace.h"
#include "movra/xml/nodewriter.h"
#include "ParameterMap.h"

#include "pion/net/HTTPTypes.hpp"

#include <boost/filesystem/operations.hpp>
#include <boost/lexical_cast.hpp>
#include <boost/thread/locks.hpp>

#include <iostream>
#include <typeinfo>

using pion::net::HTTPRequestPtr;
using pion::net::TCPConnectionPtr;

namespace {

std::string parameter(const ParameterMap& parameters, const std::string& name)
{
    const auto found = parameters.find(name);
    return found == parameters.end() ? std::string() : found->second;
}

// Removes the measurement folder named by a request, when the name is a folder name of 15
// characters found directly in the log folder. The folder of the recording in progress is
// kept: its log file is open and still being written.
void deleteMeasurement(Logger& logger, const boost::filesystem::path& logFolder, const std::string& name)
{
    if (name.size() != 15)
        return;
    const std::optional<boost::filesystem::path> folder = findMeasurementFolder(logFolder, name);
    if (!folder)
        return;
    const boost::filesystem::path recording = logger.recordingFolder();
    boost::system::error_code ignored;
    if (!recording.empty() && boost::filesystem::equivalent(*folder, recording, ignored)) {
        traceDeleteRefused(std::cerr, name);
        return;
    }
    boost::filesystem::remove_all(*folder);
}

// A recording's interval in milliseconds or its sample count: a whole decimal number, with a
// leading "+" or "-" and nothing else around its digits, as boost::lexical_cast reads it, and
// above 0. Anything else throws boost::bad_lexical_cast, which the request answers with the
// server-error page, so that a bad number and one that does not convert fail alike.
int positiveNumber(const std::string& text)
{
    const int number = boost::lexical_cast<int>(text);
    if (number <= 0)
        throw boost::bad_lexical_cast(typeid(std::string), typeid(int));
    return number;
}

// Connects the device as the other requests that need it do; a recording of a device that
// was never reached would fill its log with zeros under an empty structure.
bool reachDevice(Device& device)
{
    const boost::unique_lock<boost::recursive_mutex> deviceLock(device.mutex);
    return device.ensureConnected();
}

} // namespace

void MeasureService::handleLogger(HTTPRequestPtr& request, TCPConnectionPtr& connection, Parts& parts)
{
    Logger& logger = device.logger;
    const ParameterMap parameters = parseParameters(parts);
    const std::string action = parameter(parameters, "action");

    DocumentReply reply(true);
    movra::xml::NodeWriter out(reply.writer);
    out.start("logger");
    if (!action.empty())
        out.attribute("action", action);

    if (action == "start") {
        // Either number bad: the server-error page, and no recording starts.
        const int interval = positiveNumber(parameter(parameters, "interval"));
        const int samples = positiveNumber(parameter(parameters, "samples"));
        // The device lock is let go before the start, which waits for a running recording
        // whose thread takes that lock for every sample.
        if (reachDevice(device)) {
            logger.start(logFolder, interval, samples, parts);
        } else {
            traceRecordingNotStarted(std::cerr, port);
            out.attribute("status", "disconnected");
        }
    } else if (action == "stop") {
        logger.stop();
    } else if (action == "delete") {
        deleteMeasurement(logger, logFolder, parameter(parameters, "filename"));
    }

    if (logger.isActive())
        out.attribute("samples", logger.samples());
    logger.writeStatus(reply.writer);
    writeLogFiles(reply.writer, logFolder);
    out.end();
    reply.send(request, connection, pion::net::HTTPTypes::CONTENT_TYPE_XML);
}
