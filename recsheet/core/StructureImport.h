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

// The paths of a document's data points repeat the names of their folders, so a document could
// make paths many times its own size. A device's paths have a bound, though: its name table
// gives names of at most 255 bytes (one length byte each), and the server decodes no nesting
// deeper than 64 folders, so a path has at most 65 names, each behind its ":".
namespace devicePaths {
constexpr std::uint64_t longestName = 255;
constexpr std::uint64_t deepestNesting = 64;
constexpr std::uint64_t longestPath = (deepestNesting + 1) * (1 + longestName);
// And the server writes at least this much for each data point before its path is taken: the
// start tag with an empty name and one-digit numbers,
// <data name="" type="0" bank="0" size="0" id="1" linkid="0x00000000">.
constexpr std::uint64_t shortestDataStartTag = 68;
// So the paths of a document that a device made take at most this many bytes for each byte of
// the document read, however deep and long its names: any more, and the document holds paths
// no device has. It bounds what a document can make the paths take in memory (each is held
// twice, by path and by description).
constexpr std::uint64_t bytesPerDocumentByte = (longestPath + shortestDataStartTag - 1) / shortestDataStartTag;
} // namespace devicePaths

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
// many times larger than the document: they may take devicePaths::bytesPerDocumentByte for
// each byte of the document read, and a path beyond that throws importError::pathsTooLong.
void readStructure(DpSession& session, movra::xml::ixmlstream& in, std::vector<std::string>& folders,
                   std::uint64_t& pathBytes);
