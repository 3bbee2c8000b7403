/*
 * Folders write their structure as a named folder element around each child's own output, in child
 * order. Loading walks a values-only document by element, pairing each element with the child of
 * the same name and kind, and hands that child the stream. Each folder's call consumes its own end
 * tag, and each data item's caller consumes the item's. Update and write requests go down through
 * every child to the items, which mark their bank bytes.
 */
#include "Folder.h"

#include "movra/xml/nodewriter.h"
#include "TreeTrace.h"

#include "movra/xml/attributemap.h"
#include "movra/xml/failure.h"
#include "movra/xml/ixmlbasestream.h"

#include <algorithm>
#include <iostream>

namespace {

std::string nameAttribute(const movra::xml::attributemap& attrs)
{
    // A missing name attribute gives the empty text, which is then looked up like any other name.
    const auto found = attrs.values.find("name");
    return found == attrs.values.end() ? std::string() : found->second;
}

// Skips an element whose start tag and attributes were consumed, end tag included.
void skipElement(movra::xml::ixmlbasestream& in)
{
    // Both steps are needed because a folder's own loadValues consumes its end tag, so a skipped
    // folder must do the same to leave the stream where a loaded one would.
    in.skipContent();
    in.expect(movra::xml::endtag());
}

} // namespace

Folder::~Folder() = default;

bool Folder::isFolder() const
{
    return true;
}

void Folder::writeStructure(movra::xml::oxmlbasestream& out, const std::vector<std::string>& names,
                            bool valuesOnly) const
{
    movra::xml::NodeWriter w(out);
    w.start("folder").attribute("name", nameIn(names));
    for (const FolderEntry& child : children)
        child.writeStructure(out, names, valuesOnly);
    w.end();
}

// A `folder` element loads only into a child folder and a `data` element only into a child
// item; a mismatched element is skipped like an unknown name, so that the document's
// nesting and the tree's never drift apart.
void Folder::loadValues(movra::xml::ixmlbasestream& in, const std::vector<std::string>& names, ValueWrites& writes)
{
    movra::xml::attributemap attrs;
    for (;;) {
        // A folder's loop ends only at its own end tag, which is read here, so a nested call
        // returns with its element fully consumed.
        if (in.expect(movra::xml::endtag()))
            return;
        if (in.expectTag("folder", attrs)) {
            const std::string name = nameAttribute(attrs);
            traceLoadingFolder(std::cerr, name);
            FolderEntry* child = findChild(name, names);
            if (child && child->isFolder())
                child->loadValues(in, names, writes);
            else
                skipElement(in);
        } else if (in.expectTag("data", attrs)) {
            FolderEntry* child = findChild(nameAttribute(attrs), names);
            if (child && !child->isFolder())
                child->loadValues(in, names, writes);
            else
                in.skipContent();
            // A data item's loadValues leaves the end tag in place, so it is read here for both
            // the loaded and the skipped case.
            in.expect(movra::xml::endtag());
        } else {
            // Anything other than this folder's end tag or a folder or data element aborts the
            // whole load.
            throw movra::xml::failure("unexpected node");
        }
    }
}

// Folders contribute no lookup element; only items are listed.
void Folder::writeLookup(movra::xml::oxmlbasestream&, const std::string&) const {}

void Folder::requestUpdate()
{
    for (FolderEntry& child : children)
        child.requestUpdate();
}

void Folder::requestWrite()
{
    for (FolderEntry& child : children)
        child.requestWrite();
}

// Only the first position of the name counts: with names {"a","b","a"}, a child whose index is 2
// is never found for "a", since the search stops at index 0.
FolderEntry* Folder::findChild(const std::string& name, const std::vector<std::string>& names)
{
    const auto first = std::find(names.begin(), names.end(), name);
    if (first == names.end())
        return nullptr;
    const int index = int(first - names.begin());
    for (FolderEntry& child : children)
        if (child.nameIndex == index)
            return &child;
    return nullptr;
}
