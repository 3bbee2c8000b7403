#pragma once

#include <string>
#include <vector>

#include "movra/xml/attributemap.h"
#include "movra/xml/node.h"

namespace movra {
namespace xml {

// Abstract XML reader: `read` hands out one node at a time; this base adds a
// one-node look-ahead and the pull helpers with which callers walk a document.
// Syntax errors surface as `failure` from any of them.
class ixmlbasestream {
public:
    ixmlbasestream() = default;
    ixmlbasestream(const ixmlbasestream&) = delete;
    ixmlbasestream& operator=(const ixmlbasestream&) = delete;

    // The next node, owned by the caller, or null when the document is finished.
    virtual node* read() = 0;
    virtual ~ixmlbasestream();

    // Starts over: the next node read is the declaration of a new document. Forgets the
    // look-ahead, the open elements and any failure; keeps the settings (skipComments).
    // Readers with input of their own also forget what they had taken of it and not yet
    // read: the caller points the input at the new document, before or after the reset.
    virtual void reset();

    // The look-ahead node if there is one, else the next node from `read` (so a
    // comment read this way is delivered even with skipComments); owned by the caller.
    node* get();
    // Reads into an empty look-ahead, discarding comments while skipComments is set.
    void fill();
    // The next node without consuming it (still owned by the stream); null at the end.
    const node* peek();
    // Discards the look-ahead node.
    void drop();
    // Consumes the next node when it equals n (see `equal`).
    bool expect(const node& n);
    // Consumes the next node when it is the start tag `name`.
    bool expectTag(const std::string& name);
    // As above, and then reads the tag's attributes into attrs (cleared first);
    // attrs is untouched when the tag is not next.
    bool expectTag(const std::string& name, attributemap& attrs);
    // Consumes a start tag and gives its name; false (name empty) for any other node.
    bool readTag(std::string& name);
    // Consumes a text node and gives its text; false (text empty) for any other node.
    bool readText(std::string& text);
    // Consumes the attribute nodes that follow; a repeated name overwrites its value
    // and keeps its first place. Always true.
    bool readAttributes(attributemap& attrs, bool clear);
    // Right after a start tag: consumes its content and leaves the matching end tag
    // in the look-ahead; false when the input ends first.
    bool skipContent();

    bool skipComments = false;

protected:
    // 0 declaration expected, 1 in content, 2 inside a start tag, 3 finished, 4 failed.
    int state = 0;
    std::vector<std::string> openTags; // outermost first

private:
    node* lookahead = nullptr;
};

} // namespace xml
} // namespace movra
