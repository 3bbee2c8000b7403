#pragma once

#include <string>
#include <string_view>
#include <vector>

// The pieces of text between the separators, empty pieces kept: "a&&b" gives "a", "" and
// "b"; "a&" gives "a" and ""; a text without the separator, the empty text included, gives
// itself as the only piece.
std::vector<std::string> splitKeepingEmpty(std::string_view text, char separator);

// The parts of a request's parameter string: split at every "&" with empty parts kept; the
// empty string gives no parts at all. Nothing is URL-decoded.
std::vector<std::string> splitParameters(std::string_view text);
// The same parts into `parts`, replacing what it held; its memory is used again.
void splitParameters(std::string_view text, std::vector<std::string>& parts);
