#pragma once

#include <map>
#include <string>
#include <vector>

namespace movra {
namespace xml {

// The attributes of one start tag: names in the order of their first appearance
// (each once) and the value of each name. Both hold the same set of names.
struct attributemap {
    std::vector<std::string> names;
    std::map<std::string, std::string> values;
};

} // namespace xml
} // namespace movra
