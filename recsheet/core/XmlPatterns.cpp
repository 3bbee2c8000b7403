/*
 * Builds the reader's pattern nodes once and reads an element's attributes by consuming attribute
 * nodes until the first other node, moving wanted values out.
 */
#include "XmlPatterns.h"

#include "movra/xml/ixmlbasestream.h"

#include <memory>
#include <utility>

namespace zdat {

const movra::xml::document declaration;
const movra::xml::endtag endTag;
const movra::xml::tag root("zdat");
const movra::xml::tag measurement("measurement");
const movra::xml::tag summary("summary");
const movra::xml::tag structure("structure");
const movra::xml::tag samples("samples");
const movra::xml::tag value("value");
const movra::xml::tag row("row");
const movra::xml::tag folder("folder");
const movra::xml::tag data("data");

void readAttributes(movra::xml::ixmlbasestream& in, std::initializer_list<Wanted> wanted)
{
    // Clearing first makes a missing attribute read as empty text, not as the previous element's
    // value.
    for (const Wanted& w : wanted)
        w.value->clear();
    for (;;) {
        const movra::xml::node* next = in.peek();
        if (!next || next->type() != movra::xml::code::attribute)
            return;
        // Owning each taken node frees it at once, whatever its name.
        const std::unique_ptr<movra::xml::node> taken(in.get());
        auto& a = static_cast<movra::xml::attribute&>(*taken);
        for (const Wanted& w : wanted)
            if (a.name == w.name) {
                *w.value = std::move(a.value);
                // A repeated attribute overwrites the earlier value.
                break;
            }
    }
}

} // namespace zdat
