#pragma once

#include "DpDescription.h"

#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

// One imported value: the description of its column (null when the column's path has
// none) and the value text as it stood in the document.
using DpEntry = std::pair<DpDescription*, std::string>;
// The values of one row, in column order.
using DpEntryVector = std::vector<DpEntry>;

// Everything imported so far. The maps and rows point into dpList, whose elements never
// move; so a session is moved (which keeps the list's elements where they are) but never
// copied, since copies would point into the original. It is emptied as a whole, by
// assigning a new one.
struct DpSession {
    DpSession() = default;
    DpSession(const DpSession&) = delete;
    DpSession& operator=(const DpSession&) = delete;
    DpSession(DpSession&&) = default;
    DpSession& operator=(DpSession&&) = default;
    ~DpSession() = default;

    // The `localtime` of the last `measurement` element imported.
    std::string localTime;
    // Every data point of the imported structures, in document order; owns them.
    std::list<DpDescription> dpList;
    // Values imported for each column description; the null key counts the values of
    // columns whose path has no description.
    std::map<DpDescription*, int> valueCount;
    // The rows keyed by their dtime text, byte-wise ordered; equal keys in import order.
    std::multimap<std::string, DpEntryVector> rows;
    // Path to the description last read for it; null for paths that only `value`
    // elements named.
    std::map<std::string, DpDescription*> dpByPath;
    std::map<DpDescription*, std::string> pathByDp;
};
