#pragma once

#include "documents/CompactText.h"
#include "documents/MeasurementExport.h"

#include "pion/net/HTTPRequest.hpp"
#include "pion/net/HTTPResponseWriter.hpp"
#include "pion/net/TCPConnection.hpp"

#include <boost/enable_shared_from_this.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/system/error_code.hpp>

#include <string>

// The `.zdat` document of one measurement folder, sent as it is read: a piece of about
// `pieceSize` bytes is written, goes out as one HTTP chunk, and the next is written when
// that write has completed, so memory stays flat however long the recording and a slow
// client holds no worker. The bytes are those of the whole document written at once.
//
// Takes no lock: it only reads files, and a file the recorder is still writing is read up
// to its last whole element. A folder deleted or a file that fails on the way cuts the
// response off, so that the client does not take part of the recording for all of it.
// Held by shared pointers: the pending write keeps it alive and nothing else does, so a
// download whose client went away leaves nothing behind.
class ZdatDownload : public boost::enable_shared_from_this<ZdatDownload> {
public:
    static constexpr std::size_t pieceSize = 64 * 1024;

    // The folder is a measurement folder.
    explicit ZdatDownload(const boost::filesystem::path& folder);
    ZdatDownload(const ZdatDownload&) = delete;
    ZdatDownload& operator=(const ZdatDownload&) = delete;

    // Writes the first piece and sends it with the head. An error while writing it throws
    // before anything is sent, leaving the request to the server's error page; a later one
    // cuts the response off.
    void send(const pion::net::HTTPRequestPtr& request, const pion::net::TCPConnectionPtr& connection);

private:
    // Writes into `out` until it holds a piece or the document has ended.
    void writePiece();
    void sendPiece();
    void written(const boost::system::error_code& error);

    CompactText out;
    MeasurementExport body;
    bool ended = false;
    pion::net::HTTPResponseWriterPtr response;
};

// The answer to a download whose name names no recording: 404 with a short text.
void sendNoRecording(const pion::net::HTTPRequestPtr& request, const pion::net::TCPConnectionPtr& connection);
