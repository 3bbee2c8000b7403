// Feeds arbitrary bytes to the XML reader, node by node, until the end of the
// document or a failure: once all at once and once in small pieces (both must give
// the same nodes), once after a reset wherever a reading of the input stopped (the
// same nodes again), then once more through the pull helpers. The first byte picks
// the options.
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

// A failed reader stays failed.
void checkStaysFailed(movra::xml::ixmlstream& reader)
{
    try {
        delete reader.read();
    } catch (const movra::xml::failure& f) {
        if (std::string(f.what()) == prefix + "internal error")
            return;
    }
    std::abort();
}

// The node sequence as text (type code and strings of each node), ended by the
// failure message if there is one.
std::string readNodes(movra::xml::ixmlstream& reader)
{
    using namespace movra::xml;
    std::string out;
    try {
        while (std::unique_ptr<node> n{reader.read()}) {
            out += std::to_string(n->type());
            switch (n->type()) {
            case code::tag: out += static_cast<tag&>(*n).name; break;
            case code::attribute:
                out += static_cast<attribute&>(*n).name + '=' + static_cast<attribute&>(*n).value;
                break;
            case code::text: out += static_cast<text&>(*n).content; break;
            case code::cdata: out += static_cast<cdata&>(*n).content; break;
            case code::comment: out += static_cast<comment&>(*n).content; break;
            case code::instruction:
                out += static_cast<instruction&>(*n).target + ' ' + static_cast<instruction&>(*n).data;
                break;
            case code::document:
                out += static_cast<document&>(*n).encoding + ' ' + static_cast<document&>(*n).standalone;
                break;
            default: break;
            }
            out += '\0';
        }
    } catch (const failure& f) {
        checkFailure(f);
        out += f.what();
        checkStaysFailed(reader);
    }
    return out;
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t options = data[0];
    const char* body = reinterpret_cast<const char*>(data + 1);
    const std::size_t bodySize = size - 1;
    const bool normalize = options & 2;

    // The same nodes whether the input comes at once or in small pieces.
    std::istringstream whole(std::string(body, bodySize));
    movra::xml::ixmlstream wholeReader(whole);
    wholeReader.normalizeWhitespace = normalize;
    pieceBuffer pieces(body, bodySize);
    std::istream trickled(&pieces);
    movra::xml::ixmlstream piecesReader(trickled);
    piecesReader.normalizeWhitespace = normalize;
    const std::string nodes = readNodes(wholeReader);
    if (nodes != readNodes(piecesReader))
        std::abort();

    // Reset after up to 31 nodes, or after the end or a failure, the reader starts over.
    std::istringstream twice(std::string(body, bodySize));
    movra::xml::ixmlstream resetReader(twice);
    resetReader.normalizeWhitespace = normalize;
    try {
        for (int taken = options >> 3; taken > 0; --taken) {
            std::unique_ptr<movra::xml::node> n(resetReader.read());
            if (!n)
                break;
        }
    } catch (const movra::xml::failure& f) {
        checkFailure(f);
    }
    twice.clear();
    twice.str(std::string(body, bodySize));
    resetReader.reset();
    if (readNodes(resetReader) != nodes)
        std::abort();

    std::istringstream again(std::string(body, bodySize));
    movra::xml::ixmlstream reader(again);
    reader.normalizeWhitespace = normalize;
    reader.skipComments = options & 4;
    try {
        pullNodes(reader, data, size);
    } catch (const movra::xml::failure& f) {
        checkFailure(f);
        checkStaysFailed(reader);
    }
    return 0;
}
