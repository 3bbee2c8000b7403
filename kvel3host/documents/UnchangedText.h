#pragma once

#include <cstddef>

// Character data or an attribute value as it stands in a file, up to its delimiter (`<` for
// character data, `"` for a value): whether it comes out of a copy through the XML reader
// (whitespace normalisation on) and the writer byte for byte as it went in. It does when it
// has no whitespace at either end, no run of blanks, no tab, line feed or other control
// byte, no `>` (and no `<` in a value), and only the entities that the writer writes back the
// same way. Texts that pass may be copied as they are; the others need the reader and writer.
// "Changes" may be told of a text that would pass, never "unchanged" of one that would not.
struct UnchangedText {
    // Where the delimiter is, or null when [from, limit) holds none.
    const char* end;
    bool unchanged;
};

UnchangedText scanText(const char* from, const char* limit);
UnchangedText scanAttribute(const char* from, const char* limit);
