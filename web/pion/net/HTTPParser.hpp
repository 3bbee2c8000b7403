#pragma once

#include "pion/net/BudgetedBody.hpp"
#include "pion/net/HTTPRequest.hpp"

#include <boost/beast/http/parser.hpp>

#include <cstddef>
#include <cstdint>

namespace pion::net {

// How the server reads requests: a Beast request parser with the server's limits, and the
// conversion of a parsed message into an HTTPRequest.
struct HTTPParser {
    using Parser = boost::beast::http::request_parser<BudgetedBody>;
    using Message = Parser::value_type;

    // Request line and headers together.
    static constexpr std::uint32_t HEADER_LIMIT = 8 * 1024;
    // The body, after chunked coding is removed.
    static constexpr std::uint64_t BODY_LIMIT = 8 * 1024 * 1024;

    static void configure(Parser& parser)
    {
        parser.header_limit(HEADER_LIMIT);
        parser.body_limit(BODY_LIMIT);
    }

    // Chunked is the only transfer coding the server decodes; with any other, where the body
    // ends cannot be known, so the request cannot be read, nor anything after it.
    static bool onlyChunkedCoding(const Parser& parser);

    // Null when the message cannot be served: its target is not a path beginning with "/".
    static HTTPRequestPtr toRequest(Message&& message);
};

} // namespace pion::net
