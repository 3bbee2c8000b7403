#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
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

// At most this many bytes of a request's parameters go into its trace line.
constexpr std::size_t TRACED_PARAMETER_BYTES = 1024;

// A request's parameters for its trace line: cut after TRACED_PARAMETER_BYTES with a note of
// the full length, passwords masked, control bytes escaped (escapeControlBytes).
std::string traceParameters(std::string_view parameters);

// text for a trace line, cut after TRACED_PARAMETER_BYTES with a note of the full length;
// nothing escaped.
std::string cutForTrace(std::string_view text);

// Every byte below 0x20 and 0x7F written as \xHH, so that no text a client sends can end a
// trace line or begin a forged one.
std::string escapeControlBytes(const std::string& text);
