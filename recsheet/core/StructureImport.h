#pragma once

#include "DpSession.h"

#include <cstdint>
#include <string>
#include <vector>

namespace movra {
namespace xml {
class ixmlstream;
}
} // namespace movra

// The `structure` element of a zdat document: the data points of the recorded device, each
// with its path, type, bank, element count, ids and start value.

// The data-point path as the server writes it: ":" before each folder name, outermost
// first, then ":" and the name (":$DEVICE:$SYSTEM:$SERIAL"). Names are taken as they are;
// an empty one gives an empty segment.
std::string makeDpPath(const std::vector<std::string>& folders, const std::string& name);

// Reads the children of a `structure` or `folder` element whose start tag and attributes
// have been consumed, up to and including its end tag, into the session's dpList, dpByPath
// and pathByDp; nothing else of the session changes. folders holds the names of the
// enclosing folders; it is as before when the call returns (and left as it was at the
// failure when it throws). A data point is stored only once its element is whole, and one
// whose element count no device item can have throws importError::elementCountBeyondItem.
// pathBytes counts the bytes of the paths that the document has given so far, these added.
// Each path repeats the names of its folders, so nesting and long names could make the paths
// many times larger than the document: they may take two bytes for each byte of the
// document read, and a path beyond that throws importError::pathsTooLong.
void readStructure(DpSession& session, movra::xml::ixmlstream& in, std::vector<std::string>& folders,
                   std::uint64_t& pathBytes);
