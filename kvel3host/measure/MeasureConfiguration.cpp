#include "MeasureService.h"

#include "DocumentReply.h"
#include "MeasureTrace.h"
#include "movra/xml/nodewriter.h"
#include "Multipart.h"
#include "ParameterParts.h"
#include "tree/ItemPaths.h"
#include "tree/ValueWrites.h"

#include "movra/text/prefix.h"
#include "movra/xml/chars.h"
#include "movra/xml/failure.h"
#include "movra/xml/ixmlstream.h"

#include "pion/net/HTTPResponseWriter.hpp"
#include "pion/net/HTTPTypes.hpp"

#include <boost/algorithm/string/trim.hpp>
#include <boost/lexical_cast.hpp>

#include <iostream>
#include <sstream>
#include <utility>

using pion::net::HTTPRequestPtr;
using pion::net::TCPConnectionPtr;

namespace {

std::string valueAt(Device& device, const std::string& path)
{
    FolderEntry* entry = device.findEntry(path);
    return entry ? device.getValueText(entry) : std::string();
}

// The file name as a quoted string of a header: quotes and backslashes escaped, so that a
// device value cannot end the parameter early, and control bytes, which no header may carry,
// replaced.
std::string quotedString(const std::string& text)
{
    std::string result = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            result += '_';
            continue;
        }
        if (c == '"' || c == '\\')
            result += '\\';
        result += c;
    }
    return result + "\"";
}

// The document as the reader takes it: a UTF-8 byte-order mark and blanks in front of it
// dropped, and a declaration put in front of a document that has none, which the reader
// needs.
std::string readableDocument(std::string text)
{
    static const std::string byteOrderMark = "\xEF\xBB\xBF";
    static const std::string declaration = "<?xml";
    if (movra::text::startsWith(text, byteOrderMark))
        text.erase(0, byteOrderMark.size());
    text.erase(0, text.find_first_not_of(" \t\r\n"));
    const bool declared = movra::text::startsWith(text, declaration) &&
                          (text.size() == declaration.size() ||
                           std::string(" \t\r\n?").find(text[declaration.size()]) != std::string::npos);
    if (!declared)
        text.insert(0, "<?xml version=\"1.0\"?>");
    return text;
}

// Consumes the comments and processing instructions in front of the document's element.
void skipProlog(movra::xml::ixmlstream& reader)
{
    for (const movra::xml::node* next = reader.peek();
         next && (next->type() == movra::xml::code::comment || next->type() == movra::xml::code::instruction);
         next = reader.peek())
        reader.drop();
}

// Loads the values of a configuration document into the device and sends them; true only
// when the device took every value. A document that is no configuration, a value that fails
// and a device that is away or does not answer all load nothing.
bool loadConfiguration(Device& device, const MultipartPart& file)
{
    std::string text = file.text();
    // Such a document is no XML, and its values would make every later document malformed.
    if (movra::xml::holdsForbiddenControl(text)) {
        traceConfigControlCharacter(std::cerr);
        return false;
    }
    if (!device.ensureConnected()) {
        traceConfigNotConnected(std::cerr);
        return false;
    }
    std::istringstream input(readableDocument(std::move(text)));
    movra::xml::ixmlstream reader(input);
    reader.skipComments = false;
    reader.normalizeWhitespace = true;
    try {
        if (const movra::xml::node* first = reader.peek(); first && first->type() == movra::xml::code::document)
            reader.drop();
        skipProlog(reader);
        movra::xml::attributemap attributes;
        if (!reader.expectTag("ventaro-config", attributes)) {
            traceConfigNotConfiguration(std::cerr);
            return false;
        }
        traceConfigParsing(std::cerr);
        device.loadValues(reader);
        traceConfigExpectingEnd(std::cerr);
        const movra::xml::endtag end;
        reader.expect(end);
        traceConfigTransferring(std::cerr);
        if (!device.handleWriteRequests()) {
            traceConfigTransferFailed(std::cerr);
            return false;
        }
        traceConfigTransferred(std::cerr);
        return true;
    } catch (const movra::xml::failure& e) {
        traceConfigXmlError(std::cerr, e.what());
    } catch (const boost::bad_lexical_cast& e) {
        traceConfigValueError(std::cerr, e.what());
    } catch (const ValueRefused& e) {
        traceConfigValueError(std::cerr, e.what());
    } catch (...) {}
    return false;
}

} // namespace

void MeasureService::sendConfig(HTTPRequestPtr& request, TCPConnectionPtr& connection, Parts&)
{
    boost::recursive_mutex::scoped_lock locked(device.mutex);
    device.ensureConnected();
    DocumentReply reply(false);
    reply.writer.inlineText = true;
    movra::xml::NodeWriter(reply.writer).start("ventaro-config").attribute("version", "2.1");
    std::string fileName;
    if (device.isConnected()) {
        // The name comes from the values held before the refresh below.
        fileName =
            valueAt(device, itempath::deviceType) + "_config_" + valueAt(device, itempath::serialNumber) + ".xml";
        device.requestUpdateAll();
        device.handleUpdateRequests();
        device.writeStructure(reply.writer, true);
    }
    movra::xml::NodeWriter(reply.writer).end();
    reply.send(request, connection, pion::net::HTTPTypes::CONTENT_TYPE_XML,
               {{"Content-Disposition", "attachment; filename=" + quotedString(fileName)}});
}

void MeasureService::handleConfigUpload(HTTPRequestPtr& request, TCPConnectionPtr& connection, Parts&)
{
    std::string success = "../success.html";
    std::string error = "../error.html";
    const std::vector<MultipartPart> parts = parseMultipart(*request);

    const MultipartPart* configuration = nullptr;
    for (const MultipartPart& part : parts) {
        // Every item counts, empty ones too (a missing header, a trailing ";").
        for (std::string item : splitKeepingEmpty(part.header("Content-Disposition"), ';')) {
            boost::algorithm::trim(item);
            traceContentDisposition(std::cerr, item);
            if (item == "name=\"configfile\"")
                configuration = &part;
            else if (item == "name=\"success\"")
                success = part.text();
            else if (item == "name=\"error\"")
                error = part.text();
        }
    }

    // Loading and sending run under one hold of the device lock, so that no sample of a
    // recording can turn the values marked for writing into reads in between.
    bool ok = false;
    if (configuration) {
        boost::recursive_mutex::scoped_lock locked(device.mutex);
        ok = loadConfiguration(device, *configuration);
    } else {
        traceConfigMissing(std::cerr);
    }

    // The target comes from the request: escaped, so it cannot leave the attribute.
    const pion::net::HTTPResponseWriterPtr response = pion::net::HTTPResponseWriter::create(connection, *request);
    response->getResponse().setContentType(pion::net::HTTPTypes::CONTENT_TYPE_HTML);
    response->write("<html><head><META HTTP-EQUIV=REFRESH CONTENT=\"1; URL=" +
                    pion::net::HTTPTypes::xml_encode(ok ? success : error) + "\"></head></html>");
    response->send();
}
