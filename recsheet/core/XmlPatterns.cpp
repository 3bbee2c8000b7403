#include "XmlPatterns.h"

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

const std::string& attribute(const movra::xml::attributemap& attributes, const std::string& name)
{
    static const std::string none;
    const auto found = attributes.values.find(name);
    return found == attributes.values.end() ? none : found->second;
}

} // namespace zdat
