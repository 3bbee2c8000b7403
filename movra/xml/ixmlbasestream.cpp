/*
 * Builds a one-node look-ahead over the virtual read(). fill() loads the node into lookahead, and
 * each pull helper tests it, copies out what it needs and drops it. A node that does not match
 * stays for the next call. The stream owns the look-ahead until get() hands it to the caller or
 * drop() deletes it.
 */
#include "movra/xml/ixmlbasestream.h"

#include "movra/xml/equal.h"

namespace movra {
namespace xml {

ixmlbasestream::~ixmlbasestream()
{
    delete lookahead;
}

void ixmlbasestream::reset()
{
    drop();
    state = 0;
    openTags.clear();
}

node* ixmlbasestream::get()
{
    if (!lookahead)
        return read();
    node* n = lookahead;
    // The pointer is cleared so that neither drop() nor the destructor deletes a node the caller
    // now owns.
    lookahead = nullptr;
    return n;
}

void ixmlbasestream::fill()
{
    if (!lookahead)
        lookahead = read();
    // After this loop the look-ahead is null, a non-comment node, or a comment left in place
    // because skipComments is off.
    while (skipComments && lookahead && lookahead->type() == code::comment) {
        drop();
        lookahead = read();
    }
}

const node* ixmlbasestream::peek()
{
    fill();
    return lookahead;
}

void ixmlbasestream::drop()
{
    delete lookahead;
    lookahead = nullptr;
}

bool ixmlbasestream::expect(const node& n)
{
    fill();
    if (!equal(lookahead, &n))
        return false;
    drop();
    return true;
}

bool ixmlbasestream::expectTag(const std::string& name)
{
    return expect(tag(name));
}

bool ixmlbasestream::expectTag(const std::string& name, attributemap& attrs)
{
    // The map is cleared only after the tag has matched, so a failed expectation leaves attrs
    // untouched.
    if (!expectTag(name))
        return false;
    return readAttributes(attrs, true);
}

bool ixmlbasestream::readTag(std::string& name)
{
    name.clear();
    fill();
    if (!lookahead || lookahead->type() != code::tag)
        return false;
    name = static_cast<const tag*>(lookahead)->name;
    drop();
    return true;
}

bool ixmlbasestream::readText(std::string& text)
{
    text.clear();
    fill();
    if (!lookahead || lookahead->type() != code::text)
        return false;
    text = static_cast<const xml::text*>(lookahead)->content;
    drop();
    return true;
}

bool ixmlbasestream::readAttributes(attributemap& attrs, bool clear)
{
    if (clear) {
        attrs.names.clear();
        attrs.values.clear();
    }
    // Because fill() runs before each test, comments between attributes are discarded when
    // skipComments is set.
    for (fill(); lookahead && lookahead->type() == code::attribute; fill()) {
        const auto* a = static_cast<const attribute*>(lookahead);
        auto found = attrs.values.find(a->name);
        if (found == attrs.values.end()) {
            attrs.names.push_back(a->name);
            attrs.values.emplace(a->name, a->value);
        } else {
            found->second = a->value;
        }
        drop();
    }
    return true;
}

bool ixmlbasestream::skipContent()
{
    // The caller's start tag counts as depth 1. In <a><b/></a>, tag b raises it to 2 and b's end
    // tag lowers it to 1 and is dropped. The end tag of a reaches 0 and stays in the look-ahead.
    long depth = 1;
    for (;;) {
        fill();
        if (!lookahead)
            return false;
        if (lookahead->type() == code::tag)
            ++depth;
        else if (lookahead->type() == code::endtag && --depth == 0)
            return true;
        drop();
    }
}

} // namespace xml
} // namespace movra
