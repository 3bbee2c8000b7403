#include "ZdatDownload.h"

#include "documents/StickyEndBuffer.h"
#include "MeasureTrace.h"
#include "movra/xml/nodewriter.h"

#include "pion/net/HTTPTypes.hpp"

#include <iostream>
#include <memory>

namespace {

const std::string zdatContentType = "application/zdat";
const std::string noRecordingText = "No recording of that name.\n";

// A piece ends after the node that fills it, or after the elements of a log file that one
// read brought, so it may run over by that much.
constexpr std::size_t pieceReserve = ZdatDownload::pieceSize + StickyEndBuffer::chunkSize + ZdatDownload::pieceSize / 4;

} // namespace

ZdatDownload::ZdatDownload(const boost::filesystem::path& folder) : body(out, folder)
{
    out.text.reserve(pieceReserve);
    movra::xml::document declaration;
    out.writer.writeDeclaration(declaration);
    movra::xml::NodeWriter(out.writer).start("zdat").attribute("version", "2.1");
}

void ZdatDownload::send(const pion::net::HTTPRequestPtr& request, const pion::net::TCPConnectionPtr& connection)
{
    writePiece();
    // The finished handler holds the connection only: the download itself lives on in its
    // pending write and nowhere else.
    response = pion::net::HTTPResponseWriter::create(connection, request, [connection] { connection->finish(); });
    response->getResponse().setContentType(zdatContentType);
    // A HEAD request gets the head alone; nothing more need be read.
    if (response->getResponse().isHeadRequest())
        ended = true;
    sendPiece();
}

void ZdatDownload::writePiece()
{
    while (!ended && out.text.size() < pieceSize) {
        if (body.writeNext())
            continue;
        movra::xml::NodeWriter(out.writer).end();
        out.writer.writeEndDocument();
        out.writer.flush();
        ended = true;
    }
}

void ZdatDownload::sendPiece()
{
    // The piece goes out from the text itself, which this download keeps until the write has
    // completed: one buffer serves the whole download, so a long one does not leave freed
    // pieces behind in the allocator of every thread that wrote one.
    response->writeShared(
        std::shared_ptr<const std::string>(&out.text, [self = shared_from_this()](const std::string*) {}));
    if (ended) {
        response->sendFinalChunk();
        return;
    }
    response->sendChunk([self = shared_from_this()](const boost::system::error_code& error) { self->written(error); });
}

void ZdatDownload::written(const boost::system::error_code& error)
{
    // A client that went away: the failed write has marked the connection for closing.
    if (error) {
        response->getTCPConnection()->finish();
        return;
    }
    try {
        out.text.clear();
        writePiece();
        sendPiece();
    } catch (const std::exception&) {
        // No further piece: the client sees the response cut off.
        traceBrokenResponse(std::cerr);
        response->getTCPConnection()->close();
    }
}

void sendNoRecording(const pion::net::HTTPRequestPtr& request, const pion::net::TCPConnectionPtr& connection)
{
    pion::net::HTTPResponseWriterPtr writer = pion::net::HTTPResponseWriter::create(connection, request);
    writer->getResponse().setStatusCode(pion::net::HTTPTypes::RESPONSE_CODE_NOT_FOUND);
    writer->getResponse().setContentType(pion::net::HTTPTypes::CONTENT_TYPE_TEXT);
    *writer << noRecordingText;
    writer->send();
}
