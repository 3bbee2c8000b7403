#include "CellValue.h"

#include "NumberText.h"

CellValue makeCellValue(std::string_view text, std::string_view typeName)
{
    if (text.empty())
        return std::string();
    if (typeName == "Boolean")
        return text == "true";
    // A word that is no number of its kind stays the text it is: read as one, it would show a
    // value that was never recorded ("12abc" as 12, "0x10" as 16).
    if (typeName == "Integer")
        return readsAsInteger(text) ? CellValue(readNumber(text)) : CellValue(std::string(text));
    if (typeName == "Float")
        return readsAsFloat(text) ? CellValue(readNumber(text)) : CellValue(std::string(text));
    return std::string(text);
}

std::vector<std::string> splitWords(const std::string& text)
{
    static const char* const special = " \"'\\";
    enum class Mode { normal, doubleQuoted, singleQuoted };

    std::vector<std::string> words;
    std::string built;
    Mode mode = Mode::normal;
    bool escaped = false;
    std::size_t unread = 0; // start of the piece not yet added to built
    std::size_t from = 0;   // where the search for the next special character goes on
    for (;;) {
        const std::size_t found = text.find_first_of(special, from);
        const bool atEnd = found == std::string::npos;
        // The end of the text acts as a blank.
        const std::size_t at = atEnd ? text.size() : found;
        const char c = atEnd ? ' ' : text[at];
        if (escaped) {
            if (atEnd)
                return words; // a backslash that nothing follows: the word is dropped
            escaped = false;  // the character stays in the unread piece, as an ordinary one
            from = at + 1;
            continue;
        }
        const auto takePiece = [&] {
            built.append(text, unread, at - unread);
            unread = at + 1;
        };
        if (mode == Mode::normal) {
            if (c == ' ') {
                takePiece();
                words.push_back(built);
                built.clear();
                if (atEnd)
                    return words;
            } else {
                takePiece();
                if (c == '"')
                    mode = Mode::doubleQuoted;
                else if (c == '\'')
                    mode = Mode::singleQuoted;
                else
                    escaped = true;
            }
        } else {
            if (atEnd)
                return words; // an open quote: the word is dropped
            const char closing = mode == Mode::doubleQuoted ? '"' : '\'';
            if (c == closing) {
                takePiece();
                mode = Mode::normal;
            } else if (c == '\\') {
                takePiece();
                escaped = true;
            }
        }
        from = at + 1;
    }
}
