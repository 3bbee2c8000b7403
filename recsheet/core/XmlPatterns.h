#pragma once

#include "movra/xml/node.h"

#include <initializer_list>
#include <string>

namespace movra {
namespace xml {
class ixmlbasestream;
}
} // namespace movra

// Pattern nodes of the zdat document for the reader's `expect`, built once, and the
// reading of an element's attributes.
namespace zdat {

extern const movra::xml::document declaration;
extern const movra::xml::endtag endTag; // matches any end tag
extern const movra::xml::tag root;
extern const movra::xml::tag measurement;
extern const movra::xml::tag summary;
extern const movra::xml::tag structure;
extern const movra::xml::tag samples;
extern const movra::xml::tag value;
extern const movra::xml::tag row;
extern const movra::xml::tag folder;
extern const movra::xml::tag data;

// An attribute wanted from an element: its name, and where its value goes.
struct Wanted {
    const char* name;
    std::string* value;
};

// Reads the attributes of the element whose start tag was just consumed, up to the first
// node that is no attribute. The wanted ones are kept, each the empty text when the element
// does not carry it and the last value when it carries it more than once; the others are
// dropped as they come, so that an element with any number of attributes takes no memory.
void readAttributes(movra::xml::ixmlbasestream& in, std::initializer_list<Wanted> wanted = {});

} // namespace zdat
