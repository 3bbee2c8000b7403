#pragma once

#include "movra/xml/attributemap.h"
#include "movra/xml/node.h"

#include <string>

// Pattern nodes of the zdat document for the reader's `expect`, built once.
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

// The value of an attribute, or the empty text when the element does not carry it.
const std::string& attribute(const movra::xml::attributemap& attributes, const std::string& name);

} // namespace zdat
