#pragma once

#include "movra/xml/node.h"

namespace movra {
namespace xml {

// Null-safe comparison of two nodes (a null pointer counts as type code 0).
// Declarations all compare equal, as do all end tags; tags, texts, CDATA and
// comments compare their one string, attributes and instructions both strings.
bool equal(const node* a, const node* b);

} // namespace xml
} // namespace movra
