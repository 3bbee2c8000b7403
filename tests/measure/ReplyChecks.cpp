/*
 * Helpers for checking service replies: an XML well-formedness check through the project's reader,
 * a multipart form body builder, and the refresh page text of the configuration upload.
 */
#include "ReplyChecks.h"

#include "movra/xml/ixmlstream.h"

#include <memory>
#include <sstream>

// Reads the document to its end; false when the reader fails on the way.
bool wellFormed(const std::string& document)
{
    std::istringstream input(document);
    movra::xml::ixmlstream reader(input);
    try {
        // depth is open tags minus end tags; a document passes only if the reader reaches its end
        // without throwing and depth is back at zero.
        int depth = 0;
        for (;;) {
            std::unique_ptr<movra::xml::node> node(reader.read());
            if (!node)
                return depth == 0;
            if (node->type() == movra::xml::code::tag)
                ++depth;
            else if (node->type() == movra::xml::code::endtag)
                --depth;
        }
    } catch (const std::exception&) {
        return false;
    }
}

std::string form(const std::vector<std::pair<std::string, std::string>>& fields)
{
    std::string body;
    for (const auto& field : fields)
        body += "--frontier\r\nContent-Disposition: form-data; " + field.first + "\r\n\r\n" + field.second + "\r\n";
    // The boundary with trailing dashes closes the body; an empty field list yields only that
    // line.
    return body + "--frontier--\r\n";
}

std::string refreshTo(const std::string& target)
{
    return "<html><head><META HTTP-EQUIV=REFRESH CONTENT=\"1; URL=" + target + "\"></head></html>";
}
