#include "MeasureService.h"

#include "DocumentReply.h"
#include "documents/LogFileListing.h"
#include "documents/MeasurementFolderName.h"
#include "movra/xml/nodewriter.h"
#include "ZdatDownload.h"

#include "pion/net/HTTPTypes.hpp"

#include <boost/make_shared.hpp>

using pion::net::HTTPRequestPtr;
using pion::net::TCPConnectionPtr;

void MeasureService::sendLogfileList(HTTPRequestPtr& request, TCPConnectionPtr& connection, Parts&)
{
    boost::recursive_mutex::scoped_lock locked(device.mutex);
    DocumentReply reply(true);
    movra::xml::NodeWriter(reply.writer).start("logfiles");
    writeLogFiles(reply.writer, logFolder);
    movra::xml::NodeWriter(reply.writer).end();
    reply.send(request, connection, pion::net::HTTPTypes::CONTENT_TYPE_XML);
}

void MeasureService::sendLogfile(HTTPRequestPtr& request, TCPConnectionPtr& connection, Parts&, const std::string& name)
{
    // "20100301T120000.zdat" and "20100301T120000" both name the folder 20100301T120000.
    // Only the last component loses its extension: "x.y.z/w" stays whole (and so names no
    // folder below), it does not become "x.y".
    const std::string::size_type dot = name.rfind('.');
    const std::string::size_type separator = name.find_last_of("/\\");
    const bool extension = dot != std::string::npos && (separator == std::string::npos || dot > separator);
    const std::string folderName = extension ? name.substr(0, dot) : name;
    // Only a measurement folder directly inside the log folder is exported, as the listing
    // names them; any other name (a path, "..", a link, a folder without `measurement.xml`)
    // names no recording.
    const std::optional<boost::filesystem::path> folder = findMeasurementFolder(logFolder, folderName);
    if (!folder || !isMeasurementFolder(*folder)) {
        sendNoRecording(request, connection);
        return;
    }
    boost::make_shared<ZdatDownload>(*folder)->send(request, connection);
}
