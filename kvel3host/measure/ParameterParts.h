#pragma once

#include <string>
#include <vector>

// The pieces of text between the separators, empty pieces kept: "a&&b" gives "a", "" and
// "b"; "a&" gives "a" and ""; a text without the separator, the empty text included, gives
// itself as the only piece.
std::vector<std::string> splitKeepingEmpty(const std::string& text, char separator);

// The parts of a request's parameter string: split at every "&" with empty parts kept; the
// empty string gives no parts at all. Nothing is URL-decoded.
std::vector<std::string> splitParameters(const std::string& text);
