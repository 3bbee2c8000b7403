#pragma once

#include "pion/net/HTTPRequest.hpp"

#include <cstddef>
#include <map>
#include <ostream>
#include <string>
#include <vector>

// One part of a multipart/form-data body: its headers (names compared exactly, values not
// trimmed) and its content as a stretch of the body it was parsed from, not copied.
struct MultipartPart {
    std::map<std::string, std::string> headers;
    const char* content = nullptr;
    std::size_t length = 0;

    std::string text() const { return std::string(content, length); }
    // The header's value; empty when the part has no such header.
    std::string header(const std::string& name) const;
};

// The parts of a body whose Content-Type is exactly "multipart/form-data" with a
// "boundary=" parameter (taken as it stands, quotes included). A part is the text between
// two delimiters (CR LF, "--" and the boundary) made of the delimiter line, header lines
// and an empty line before the content; a stretch without an empty line gives no part.
// Anything else gives no parts. Diagnostics go to `trace`.
std::vector<MultipartPart> parseMultipart(const std::string& contentType, const char* body, std::size_t length,
                                          std::ostream& trace);

// The same for a request's body and Content-Type header, with diagnostics on standard error.
// The parts point into the request's content.
std::vector<MultipartPart> parseMultipart(const pion::net::HTTPRequest& request);
