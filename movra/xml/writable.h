#pragma once

#include "movra/xml/node.h"

namespace movra {
namespace xml {

class oxmlbasestream;

// Base of an application node that writes itself: the writer hands itself to
// `write` instead of formatting the node.
class writable : public node {
public:
    virtual void write(oxmlbasestream& out) const = 0;

protected:
    writable() noexcept : node(code::writable) {}
};

} // namespace xml
} // namespace movra
