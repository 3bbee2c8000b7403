/*
 * Compares two nodes by type code first, then by the strings that code's node class carries,
 * casting both pointers to that class once the codes match.
 */
#include "movra/xml/equal.h"

namespace movra {
namespace xml {

bool equal(const node* a, const node* b)
{
    // A null pointer takes code 0, so null matches only null or a node whose type() is 0, and case
    // 0 below then counts them equal.
    const int ca = a ? a->type() : 0;
    const int cb = b ? b->type() : 0;
    if (ca != cb)
        return false;
    if (!a)
        return true;
    switch (ca) {
    case 0:
    case code::document:
    case code::endtag:
    case code::enddocument: return true;
    case code::tag: return static_cast<const tag*>(a)->name == static_cast<const tag*>(b)->name;
    case code::text: return static_cast<const text*>(a)->content == static_cast<const text*>(b)->content;
    case code::cdata: return static_cast<const cdata*>(a)->content == static_cast<const cdata*>(b)->content;
    case code::comment: return static_cast<const comment*>(a)->content == static_cast<const comment*>(b)->content;
    case code::attribute: {
        const auto* x = static_cast<const attribute*>(a);
        const auto* y = static_cast<const attribute*>(b);
        return x->name == y->name && x->value == y->value;
    }
    case code::instruction: {
        const auto* x = static_cast<const instruction*>(a);
        const auto* y = static_cast<const instruction*>(b);
        return x->target == y->target && x->data == y->data;
    }
    // A node with a code not listed here is unequal even to itself.
    default: // unassigned codes and application nodes
        return false;
    }
}

} // namespace xml
} // namespace movra
