/*
 * Builds the reply in the string stream `text` through `writer`. The constructor opens the
 * document, handlers add their elements, and send() closes it and gives the whole text to one
 * response writer.
 */
#include "ValueReply.h"

#include "movra/xml/nodewriter.h"

#include "pion/net/HTTPResponseWriter.hpp"
#include "pion/net/HTTPTypes.hpp"

ValueReply::ValueReply(const pion::net::HTTPRequestPtr& request, const pion::net::TCPConnectionPtr& connection)
    : request(request), connection(connection), writer(text, true)
{
    movra::xml::document declaration;
    writer.writeDeclaration(declaration);
    // The temporary NodeWriter starts `xmeasure` without ending it; send() closes it with
    // writeEndTag.
    movra::xml::NodeWriter(writer).start("xmeasure").attribute("version", "2.1");
}

void ValueReply::send()
{
    if (sent)
        return;
    sent = true;
    writer.writeEndTag();
    writer.writeEndDocument();
    // Flushing before text.str() is read makes sure output still held in the writer reaches the
    // response.
    writer.flush();
    const pion::net::HTTPResponseWriterPtr response = pion::net::HTTPResponseWriter::create(connection, *request);
    response->getResponse().setContentType(pion::net::HTTPTypes::CONTENT_TYPE_XML);
    response->write(text.str());
    response->send();
}
