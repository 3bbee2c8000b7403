/*
 * Defines the pure node destructor and each subclass's clone, which copy-constructs a new heap
 * node of the same dynamic type, so the copy keeps its type code and strings.
 */
#include "movra/xml/node.h"

namespace movra {
namespace xml {

// Defined although pure, because every subclass destructor calls it.
node::~node() = default;

tag* tag::clone() const
{
    return new tag(*this);
}
attribute* attribute::clone() const
{
    return new attribute(*this);
}
text* text::clone() const
{
    return new text(*this);
}
cdata* cdata::clone() const
{
    return new cdata(*this);
}
instruction* instruction::clone() const
{
    return new instruction(*this);
}
comment* comment::clone() const
{
    return new comment(*this);
}
document* document::clone() const
{
    return new document(*this);
}
endtag* endtag::clone() const
{
    return new endtag(*this);
}
enddocument* enddocument::clone() const
{
    return new enddocument(*this);
}

} // namespace xml
} // namespace movra
