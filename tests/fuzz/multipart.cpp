// The multipart parser on arbitrary input: every part must lie inside the body, just
// before a delimiter, and its headers must come from the part's own lines.
#include "measure/Multipart.h"

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <streambuf>
#include <string>

namespace {

class NullBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string::size_type newline = input.find('\n');
    const std::string contentType = input.substr(0, newline);
    const std::string body = newline == std::string::npos ? std::string() : input.substr(newline + 1);

    NullBuffer sink;
    std::ostream trace(&sink);
    const std::vector<MultipartPart> parts = parseMultipart(contentType, body.data(), body.size(), trace);

    const char* end = body.data() + body.size();
    const char* previous = body.data();
    for (const MultipartPart& part : parts) {
        if (part.content < previous || part.content > end || part.length > static_cast<std::size_t>(end - part.content))
            std::abort();
        const std::string after(part.content + part.length, end);
        if (after.compare(0, 4, "\r\n--") != 0)
            std::abort();
        // Parts come in body order and never overlap.
        previous = part.content + part.length;
        for (const auto& header : part.headers) {
            if (header.first.find("\r\n") != std::string::npos || header.second.find("\r\n") != std::string::npos)
                std::abort();
        }
    }
    return 0;
}
