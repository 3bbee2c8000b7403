/*
 * Builds an XML reply in one string and sends it whole. The writer writes through the stream and
 * appender straight into `text`, and send() ends the document and moves that string into the
 * response.
 */
#include "DocumentReply.h"

#include "pion/net/HTTPResponseWriter.hpp"

#include <memory>

// Members are built in declaration order, so `text` exists before the appender and stream that
// write into it.
DocumentReply::DocumentReply(bool compact, std::size_t reserve)
    : appender(text), stream(&appender), writer(stream, compact)
{
    text.reserve(reserve);
    movra::xml::document declaration;
    writer.writeDeclaration(declaration);
}

void DocumentReply::send(const pion::net::HTTPRequestPtr& request, const pion::net::TCPConnectionPtr& connection,
                         const std::string& contentType,
                         const std::vector<std::pair<std::string, std::string>>& headers,
                         std::function<void()> afterSent)
{
    // Both flushes come before the move, so every buffered byte is in `text`.
    writer.writeEndDocument();
    writer.flush();
    stream.flush();
    pion::net::HTTPResponseWriterPtr response;
    if (afterSent) {
        response = pion::net::HTTPResponseWriter::create(connection, *request, [connection, afterSent] {
            connection->finish();
            afterSent();
        });
    } else {
        response = pion::net::HTTPResponseWriter::create(connection, *request);
    }
    response->getResponse().setContentType(contentType);
    for (const auto& header : headers)
        response->getResponse().changeHeader(header.first, header.second);
    response->writeShared(std::make_shared<const std::string>(std::move(text)));
    text.clear();
    response->send();
}
