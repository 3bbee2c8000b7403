#include "PictureReply.h"

#include "movra/logging/event_front.h"
#include "pion/net/HTTPTypes.hpp"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <utility>

using pion::net::HTTPTypes;

namespace {

// A picture of points comes to about five times its parameters. Reserving that for a picture
// that goes out whole spares regrowing its text, each time a copy of all of it into fresh
// memory whose pages the kernel must map first.
const std::size_t pictureBytesPerParameterByte = 5;

// Steps until the text holds `bytes` or the picture is complete; false then.
bool drawPiece(SvgPicture& picture, std::size_t bytes)
{
    bool more = true;
    while (more && picture.text().size() < bytes)
        more = picture.step();
    return more;
}

} // namespace

PictureReply::PictureReply(const pion::net::HTTPRequestPtr& request, const pion::net::TCPConnectionPtr& connection,
                           std::string_view parameters)
    : request_(request), writer_(pion::net::HTTPResponseWriter::create(connection, *request)), picture_(parameters)
{
    writer_->getResponse().setContentType(HTTPTypes::CONTENT_TYPE_XML);
}

void PictureReply::send(const pion::net::HTTPRequestPtr& request, const pion::net::TCPConnectionPtr& connection,
                        std::string_view parameters)
{
    SvgPicture measured(parameters);
    measured.text().reserve(std::min(pictureBytesPerParameterByte * parameters.size(), WHOLE_BYTES));
    if (!drawPiece(measured, WHOLE_BYTES)) {
        const pion::net::HTTPResponseWriterPtr writer = pion::net::HTTPResponseWriter::create(connection, *request);
        writer->getResponse().setContentType(HTTPTypes::CONTENT_TYPE_XML);
        writer->writeShared(std::make_shared<const std::string>(std::move(measured.text())));
        writer->send();
        return;
    }
    std::uint64_t length = measured.text().size();
    measured.text().clear();
    while (measured.step()) {
        length += measured.text().size();
        measured.text().clear();
    }
    const boost::shared_ptr<PictureReply> reply(new PictureReply(request, connection, parameters));
    reply->writer_->getResponse().changeHeader(HTTPTypes::HEADER_CONTENT_LENGTH, std::to_string(length));
    reply->sendNextPiece();
}

void PictureReply::sendNextPiece()
{
    bool more = false;
    try {
        more = drawPiece(picture_, PIECE_BYTES);
    } catch (const std::exception& e) {
        // The same parameters were drawn whole before; only a lack of memory comes here. The
        // client sees the body cut short of its length.
        movra::logging::logError(e);
        writer_->getTCPConnection()->close();
        return;
    }
    writer_->writeShared(std::make_shared<const std::string>(std::move(picture_.text())));
    picture_.text().clear();
    if (!more) {
        writer_->sendFinalChunk();
        return;
    }
    writer_->sendChunk([self = shared_from_this()](const boost::system::error_code& ec) {
        if (ec) {
            self->writer_->getTCPConnection()->finish();
        } else {
            self->sendNextPiece();
        }
    });
}
