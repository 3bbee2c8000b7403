#pragma once

#include <string>
#include <vector>

#include "movra/xml/node.h"

namespace movra {
namespace xml {

// Abstract XML writer that takes one node at a time.
class oxmlbasestream {
public:
    oxmlbasestream() = default;
    oxmlbasestream(const oxmlbasestream&) = delete;
    oxmlbasestream& operator=(const oxmlbasestream&) = delete;

    // Writes one node; a null pointer writes nothing.
    virtual oxmlbasestream& write(const node* n) = 0;
    virtual ~oxmlbasestream();
    virtual void flush();

protected:
    // What is pending on the current line: 0 nothing, 1 a start tag or the
    // declaration still lacks its `>`, 2 a line break is due, 3 text was written
    // inline and its end tag follows on the same line.
    int state = 0;
    std::vector<std::string> openTags; // outermost first
};

} // namespace xml
} // namespace movra
