#pragma once

#include <ostream>
#include <string_view>

namespace movra::logging {

// The one way out for the server's trace. The text (a line, or a block of lines joined by
// '\n') and its line end are joined first, then written to `out` in one call and flushed
// under a lock of that stream: a line never has another thread's text inside it, on the same
// stream or, for the standard streams, on another stream of the same file (std::cerr and
// std::clog). Nothing of the stream's formatting state is used or changed.
//
// `end` is the line end, "\n" for all but the few texts whose form puts their line feed
// elsewhere (first, or followed by "\r"); those give it inside `text` and no end here.
void traceLine(std::ostream& out, std::string_view text, std::string_view end = "\n");

} // namespace movra::logging
