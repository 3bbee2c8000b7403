#pragma once

#include "SvgPicture.h"

#include "pion/net/HTTPRequest.hpp"
#include "pion/net/HTTPResponseWriter.hpp"
#include "pion/net/TCPConnection.hpp"

#include <boost/enable_shared_from_this.hpp>

#include <cstddef>
#include <string_view>

// The reply of polySVG.xml, status 200 with the picture as "text/xml". A picture of up to
// WHOLE_BYTES goes out whole, drawn once. A larger one (its parameters may ask for some
// 17 MB) is drawn once only to learn its length, then drawn again and sent a piece at a time
// under that Content-Length, the next piece drawn when the one before is out: what a reply
// holds at once stays within WHOLE_BYTES, however large the picture and however slowly the
// client reads.
class PictureReply : public boost::enable_shared_from_this<PictureReply> {
public:
    // What a reply may hold at once: a picture of up to this goes out whole, without the
    // drawing twice that a larger one costs.
    static constexpr std::size_t WHOLE_BYTES = 1024 * 1024;
    // The pieces of a larger picture are about this large.
    static constexpr std::size_t PIECE_BYTES = 64 * 1024;

    // `parameters` lie in the request, which the reply keeps until it is out. Bad parameters
    // throw from here, before anything is sent.
    static void send(const pion::net::HTTPRequestPtr& request, const pion::net::TCPConnectionPtr& connection,
                     std::string_view parameters);

private:
    PictureReply(const pion::net::HTTPRequestPtr& request, const pion::net::TCPConnectionPtr& connection,
                 std::string_view parameters);
    void sendNextPiece();

    pion::net::HTTPRequestPtr request_;
    pion::net::HTTPResponseWriterPtr writer_;
    SvgPicture picture_;
};
