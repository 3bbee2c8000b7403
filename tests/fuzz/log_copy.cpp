// Feeds arbitrary bytes as a log file to the copy specialised for the recorder's layout and
// to the general copy, and aborts when they write different bytes. The first byte picks the
// options: put the recorder's head in front (so that most inputs reach the elements), repeat
// the rest until the file spans a few buffers (so that elements cross the buffer's end), give
// the writer an element still open, and copy a cut-off copy of the file after it.
#include "documents/CompactText.h"
#include "documents/LogFileCopy.h"
#include "documents/StickyEndBuffer.h"
#include "documents/XmlCopy.h"
#include "documents/XmlFileReader.h"

#include "movra/xml/node.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

enum Option : std::uint8_t {
    withHead = 1,
    repeated = 2,
    openElement = 4,
    thenCutOff = 8,
};

const std::string head = "<?xml version=\"1.0\"?><samples>\n";

// A file in memory, reached by a path as the copies need it.
class MemoryFile {
public:
    MemoryFile() : descriptor(::memfd_create("log", MFD_CLOEXEC)), path("/proc/self/fd/" + std::to_string(descriptor))
    {
        if (descriptor < 0)
            std::abort();
    }
    ~MemoryFile() { ::close(descriptor); }

    void write(const std::string& bytes)
    {
        if (::ftruncate(descriptor, 0) != 0 ||
            ::pwrite(descriptor, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
            std::abort();
    }

    const int descriptor;
    const std::string path;
};

template <typename Copy>
std::string copyAll(const std::vector<std::string>& files, MemoryFile& file, bool open)
{
    CompactText out;
    if (open)
        out.writer.writeStartTag(movra::xml::tag("zdat"));
    XmlFileReader reader;
    Copy copy(out, reader);
    for (const std::string& content : files) {
        file.write(content);
        copy.open(file.path);
        while (copy.copyNext()) {}
    }
    if (open)
        out.writer.writeEndTag();
    return out.text;
}

// The general copy with the same constructor as the specialised one.
class GeneralCopy : public XmlFileCopy {
public:
    GeneralCopy(CompactText& out, XmlFileReader& reader) : XmlFileCopy(out.writer, reader) {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t options = data[0];
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string content = options & withHead ? head + body : body;
    if (options & repeated && !body.empty()) {
        while (content.size() < 2 * StickyEndBuffer::chunkSize + 100)
            content += body;
    }
    std::vector<std::string> files = {content};
    if (options & thenCutOff)
        files.push_back(content.substr(0, content.size() * (options >> 4) / 16));

    static MemoryFile file;
    const bool open = options & openElement;
    if (copyAll<LogFileCopy>(files, file, open) != copyAll<GeneralCopy>(files, file, open))
        std::abort();
    return 0;
}
