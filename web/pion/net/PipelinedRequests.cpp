/*
 * Parses the bytes one request at a time, each with a fresh parser set to eager so the body is
 * consumed too. It stops with false on a parse error, a request cut off at the end of the bytes, a
 * parser that HTTPParser::onlyChunkedCoding rejects, or a request that onlyReads refuses.
 */
#include "pion/net/PipelinedRequests.hpp"

#include "pion/net/HTTPParser.hpp"

#include <boost/beast/http/error.hpp>

namespace pion::net {

bool onlyReadsFollow(boost::asio::const_buffer bytes, const std::function<bool(const HTTPRequest&)>& onlyReads)
{
    while (bytes.size() != 0) {
        HTTPParser::Parser parser;
        HTTPParser::configure(parser);
        parser.eager(true);
        while (!parser.is_done()) {
            boost::system::error_code ec;
            const std::size_t used = parser.put(bytes, ec);
            // need_more: the bytes end inside the request, whose rest may still change something.
            if (ec || used == 0)
                return false;
            // Moves the view past the bytes the parser used, so the next request starts where this
            // one ended.
            bytes += used;
        }
        if (!HTTPParser::onlyChunkedCoding(parser))
            return false;
        const HTTPRequestPtr request = HTTPParser::toRequest(parser.release());
        if (!request || !onlyReads(*request))
            return false;
    }
    return true;
}

} // namespace pion::net
