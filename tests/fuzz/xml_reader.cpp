// Feeds arbitrary bytes to the XML reader, node by node, until the end of the
// document or a failure. The first byte picks the options, how the input arrives
// (all at once or in small pieces) and whether the pull helpers drive the reading.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>

#include "movra/xml/attributemap.h"
#include "movra/xml/failure.h"
#include "movra/xml/ixmlstream.h"
#include "movra/xml/node.h"

namespace {

// Hands the input out in pieces of 1 to 7 characters and never tells how much is left.
class pieceBuffer : public std::streambuf {
public:
    pieceBuffer(const char* data, std::size_t size) : data(data), size(size) {}

protected:
    int_type underflow() override
    {
        if (at >= size)
            return traits_type::eof();
        const std::size_t n = std::min<std::size_t>(size - at, 1 + (at * 7 + size) % 7);
        char* p = const_cast<char*>(data + at);
        setg(p, p, p + n);
        at += n;
        return traits_type::to_int_type(*p);
    }

private:
    const char* data;
    std::size_t size;
    std::size_t at = 0;
};

const std::string prefix = "XML parse error: ";

void checkFailure(const movra::xml::failure& f)
{
    if (std::strncmp(f.what(), prefix.c_str(), prefix.size()) != 0)
        std::abort();
}

void readNodes(movra::xml::ixmlstream& reader)
{
    for (;;) {
        std::unique_ptr<movra::xml::node> n(reader.read());
        if (!n)
            return;
    }
}

// Walks the document as the converter and the server do, choosing the next helper
// from the input's own bytes; every pass consumes at least one node.
void pullNodes(movra::xml::ixmlstream& reader, const std::uint8_t* data, std::size_t size)
{
    using namespace movra::xml;
    attributemap attrs;
    std::string s;
    for (std::size_t i = 0;; ++i) {
        switch (data[i % size] % 6) {
        case 0: reader.expectTag("a", attrs); break;
        case 1: reader.readAttributes(attrs, data[(i + 1) % size] & 1); break;
        case 2: reader.readText(s); break;
        case 3: reader.skipContent(); break;
        case 4: reader.expect(endtag()); break;
        default: reader.readTag(s); break;
        }
        if (attrs.names.size() != attrs.values.size())
            std::abort();
        std::unique_ptr<node> n(reader.get());
        if (!n)
            return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t options = data[0];
    const char* body = reinterpret_cast<const char*>(data + 1);
    const std::size_t bodySize = size - 1;

    std::istringstream whole(std::string(body, bodySize));
    pieceBuffer pieces(body, bodySize);
    std::istream trickled(&pieces);
    std::istream& input = (options & 1) ? trickled : static_cast<std::istream&>(whole);

    movra::xml::ixmlstream reader(input);
    reader.normalizeWhitespace = options & 2;
    reader.skipComments = options & 4;
    try {
        if (options & 8)
            pullNodes(reader, data, size);
        else
            readNodes(reader);
        return 0;
    } catch (const movra::xml::failure& f) {
        checkFailure(f);
    }
    // A failed reader stays failed.
    try {
        delete reader.read();
        std::abort();
    } catch (const movra::xml::failure& f) {
        if (std::string(f.what()) != prefix + "internal error")
            std::abort();
    }
    return 0;
}
