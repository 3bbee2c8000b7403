#ifndef KVEL3HOST_PARAMETERMAP_H
#define KVEL3HOST_PARAMETERMAP_H

#include <map>
#include <string>
#include <vector>

// Named request parameters: name to value, names compared exactly.
using ParameterMap = std::map<std::string, std::string>;

// Takes every part holding "=" into the map (name before the first "=", value after it; a
// later part with the same name wins) and leaves in `parts`, in their order, exactly the
// non-empty parts without "=".
ParameterMap parseParameters(std::vector<std::string>& parts);

// A parameter string for a trace line: the value of every part named "password" replaced by
// asterisks, the rest unchanged.
std::string maskPasswords(const std::string& parameters);

#endif
