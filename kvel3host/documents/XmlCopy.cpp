#include "XmlCopy.h"

#include "StickyEndBuffer.h"

#include "movra/xml/ixmlstream.h"
#include "movra/xml/node.h"
#include "movra/xml/oxmlbasestream.h"

#include <istream>
#include <memory>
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

}  // namespace

void copyXmlDocument(movra::xml::oxmlbasestream& out, movra::xml::ixmlbasestream& in)
{
    try {
        const NodePtr declaration(in.get());
        if (!declaration || declaration->type() != movra::xml::code::document)
            return;
    } catch (...) {
        return;
    }
    NodeCopier copier(out);
    try {
        for (;;) {
            NodePtr n(in.get());
            if (!n || n->type() == movra::xml::code::enddocument) {
                copier.release();
                break;
            }
            copier.take(std::move(n));
        }
    } catch (...) {
        // A document that breaks off is copied up to the break.
    }
    try {
        copier.finish();
    } catch (...) {
        // A writer that fails keeps failing; nothing more can be done for this copy.
    }
}

void copyXmlFile(movra::xml::oxmlbasestream& out, const boost::filesystem::path& file)
{
    StickyEndBuffer buffer(file);
    if (!buffer.isOpen())
        return;
    std::istream input(&buffer);
    movra::xml::ixmlstream in(input);
    copyXmlDocument(out, in);
}
