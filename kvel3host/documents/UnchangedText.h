#pragma once

#include <cstddef>

// Character data or an attribute value as it stands in a file, up to its delimiter (`<` for
// character data, `"` for a value): whether it comes out of a copy through the XML reader
// (as XmlFileReader reads, without whitespace normalisation) and the writer byte for byte as
// it went in. It does when it has no control byte that the writer replaces, no `>` (and no
// `<` in a value), and only the entities that the writer writes back the same way; character
// data must also not begin with white space or a byte beyond ASCII (the reader skips what its
// locale takes for space there) nor end in a line break and blanks (the copy drops them as
// an indented file's layout). Runs of blanks, tabs and line feeds inside pass. Texts that pass
// may be copied as they are; the others need the reader and writer.
// "Changes" may be told of a text that would pass, never "unchanged" of one that would not.
struct UnchangedText {
    // Where the delimiter is, or null when [from, limit) holds none.
    const char* end;
    bool unchanged;
};

UnchangedText scanText(const char* from, const char* limit);
UnchangedText scanAttribute(const char* from, const char* limit);
