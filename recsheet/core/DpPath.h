#pragma once

#include <string>
#include <vector>

// The data-point path as the server writes it: ":" before each folder name, outermost
// first, then ":" and the name (":$DEVICE:$SYSTEM:$SERIAL"). Names are taken as they are;
// an empty one gives an empty segment.
std::string makeDpPath(const std::vector<std::string>& folders, const std::string& name);
