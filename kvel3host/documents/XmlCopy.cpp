#include "XmlCopy.h"

#include "XmlFileReader.h"

#include "movra/text/indent.h"
#include "movra/xml/node.h"
#include "movra/xml/oxmlbasestream.h"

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
        if (n->type() == movra::xml::code::text) {
            // The line break and indentation before an end tag are the file's layout, not
            // part of the text (structure.xml puts a start value on a line of its own).
            std::string& content = static_cast<movra::xml::text&>(*n).content;
            content.resize(content.size() - movra::text::endIndentLength(content));
        }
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

    // An element that the writer was given open by someone else, to be closed as if it
    // had been passed here.
    void opened() { ++open; }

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

// The copy of a document read from `in`, a node at a time; one copy serves documents read
// one after the other.
class DocumentCopy {
public:
    DocumentCopy(movra::xml::oxmlbasestream& out, movra::xml::ixmlbasestream& in) : in(in), copier(out) {}

    // Starts on the document `in` reads next, after closing what the copy before had open.
    // Its first `written` start tags are of elements that the writer already holds open: they
    // are taken as passed on.
    void start(int written)
    {
        if (!done)
            close();
        try {
            const NodePtr declaration(in.get());
            done = !declaration || declaration->type() != movra::xml::code::document;
            for (; !done && written > 0; --written) {
                const NodePtr tag(in.get());
                done = !tag || tag->type() != movra::xml::code::tag;
                if (!done)
                    copier.opened();
            }
        } catch (...) {
            done = true;
        }
    }

    bool copying() const { return !done; }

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
    bool done = true;
};

} // namespace

void copyXmlDocument(movra::xml::oxmlbasestream& out, movra::xml::ixmlbasestream& in)
{
    DocumentCopy copy(out, in);
    copy.start(0);
    while (copy.next()) {}
}

class XmlFileCopy::Document : public DocumentCopy {
public:
    using DocumentCopy::DocumentCopy;
};

XmlFileCopy::XmlFileCopy(movra::xml::oxmlbasestream& out, XmlFileReader& reader)
    : reader(reader), copy(std::make_unique<Document>(out, reader.in()))
{}

XmlFileCopy::~XmlFileCopy() = default;

bool XmlFileCopy::open(const boost::filesystem::path& file)
{
    // A file that cannot be opened reads as an empty input, which the copy takes for no
    // document at all.
    const bool opened = reader.open(file);
    resume(0);
    return opened;
}

void XmlFileCopy::resume(int written)
{
    copy->start(written);
    if (!copy->copying())
        reader.close();
}

bool XmlFileCopy::copyNext()
{
    if (!copy->copying())
        return false;
    if (copy->next())
        return true;
    reader.close();
    return false;
}

void copyXmlFile(movra::xml::oxmlbasestream& out, const boost::filesystem::path& file)
{
    XmlFileReader reader;
    XmlFileCopy copy(out, reader);
    copy.open(file);
    while (copy.copyNext()) {}
}
