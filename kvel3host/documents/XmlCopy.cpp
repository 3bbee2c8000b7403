#include "XmlCopy.h"

#include "StickyEndBuffer.h"

#include "movra/xml/ixmlstream.h"
#include "movra/xml/node.h"
#include "movra/xml/oxmlbasestream.h"

#include <istream>
#include <memory>
#include <optional>
#include <vector>

namespace {

using NodePtr = std::unique_ptr<movra::xml::node>;

// Passes nodes on to the writer only up to the last end tag read; what follows it is held
// until the next end tag (or the clean end of the document). Counts the elements the
// writer has been given open.
class NodeCopier {
public:
    explicit NodeCopier(movra::xml::oxmlbasestream& out) : out(out) {}

    void take(NodePtr n)
    {
        if (n->type() != movra::xml::code::endtag) {
            held.push_back(std::move(n));
            return;
        }
        release();
        pass(*n);
    }

    void release()
    {
        for (const NodePtr& n : held)
            pass(*n);
        held.clear();
    }

    // Drops what never reached an end tag and closes what the writer has open.
    void finish()
    {
        held.clear();
        const movra::xml::endtag end;
        while (open > 0)
            pass(end);
    }

private:
    void pass(const movra::xml::node& n)
    {
        if (n.type() == movra::xml::code::tag)
            ++open;
        else if (n.type() == movra::xml::code::endtag)
            --open;
        out.write(&n);
    }

    movra::xml::oxmlbasestream& out;
    std::vector<NodePtr> held;
    int open = 0;
};

// The copy of one document read from `in`, a node at a time.
class DocumentCopy {
public:
    DocumentCopy(movra::xml::oxmlbasestream& out, movra::xml::ixmlbasestream& in) : in(in), copier(out)
    {
        try {
            const NodePtr declaration(in.get());
            done = !declaration || declaration->type() != movra::xml::code::document;
        } catch (...) {
            done = true;
        }
    }

    bool next()
    {
        if (done)
            return false;
        try {
            NodePtr n(in.get());
            if (!n || n->type() == movra::xml::code::enddocument) {
                copier.release();
                close();
                return false;
            }
            copier.take(std::move(n));
            return true;
        } catch (...) {
            // A document that breaks off is copied up to the break.
            close();
            return false;
        }
    }

private:
    void close()
    {
        done = true;
        try {
            copier.finish();
        } catch (...) {
            // A writer that fails keeps failing; nothing more can be done for this copy.
        }
    }

    movra::xml::ixmlbasestream& in;
    NodeCopier copier;
    bool done = false;
};

} // namespace

void copyXmlDocument(movra::xml::oxmlbasestream& out, movra::xml::ixmlbasestream& in)
{
    DocumentCopy copy(out, in);
    while (copy.next()) {}
}

struct XmlFileCopy::Reader {
    explicit Reader(const boost::filesystem::path& file) : buffer(file), input(&buffer), in(input) {}

    StickyEndBuffer buffer;
    std::istream input;
    movra::xml::ixmlstream in;
    std::optional<DocumentCopy> copy;
};

XmlFileCopy::XmlFileCopy(movra::xml::oxmlbasestream& out, const boost::filesystem::path& file)
    : reader(std::make_unique<Reader>(file))
{
    if (reader->buffer.isOpen())
        reader->copy.emplace(out, reader->in);
}

XmlFileCopy::~XmlFileCopy() = default;

bool XmlFileCopy::copyNext()
{
    return reader->copy && reader->copy->next();
}

void copyXmlFile(movra::xml::oxmlbasestream& out, const boost::filesystem::path& file)
{
    XmlFileCopy copy(out, file);
    while (copy.copyNext()) {}
}
