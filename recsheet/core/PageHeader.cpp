#include "PageHeader.h"

#include "TextEncoding.h"

#include "xls/Limits.h"

#include <string_view>

namespace {

const std::string ellipsis = "\xE2\x80\xA6"; // U+2026, one character
constexpr char folderSeparator = '/';
// Starts a code in a header ("&P" the page number, ...); "&&" shows it.
constexpr char headerCode = '&';

bool continuesCharacter(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The characters that UTF-8 text takes in a header once its codes are escaped: the format counts
// UTF-16 code units, two for a character beyond the 16-bit range (a lead byte of four bytes).
std::size_t headerLength(std::string_view text)
{
    std::size_t length = 0;
    for (char c : text) {
        if (c == headerCode || static_cast<unsigned char>(c) >= 0xF0)
            length += 2;
        else if (!continuesCharacter(c))
            ++length;
    }
    return length;
}

std::string escaped(std::string_view text)
{
    std::string out;
    for (char c : text) {
        out += c;
        if (c == headerCode)
            out += headerCode;
    }
    return out;
}

// The bytes of the longest start of text whose header length is at most room, whole characters.
std::size_t startWithin(std::string_view text, std::size_t room)
{
    std::size_t end = 0, length = 0;
    while (end < text.size()) {
        std::size_t next = end + 1;
        while (next < text.size() && continuesCharacter(text[next]))
            ++next;
        length += headerLength(text.substr(end, next - end));
        if (length > room)
            break;
        end = next;
    }
    return end;
}

// The bytes of the longest end of text whose header length is at most room, whole characters.
std::size_t endWithin(std::string_view text, std::size_t room)
{
    std::size_t begin = text.size(), length = 0;
    while (begin > 0) {
        std::size_t start = begin - 1;
        while (start > 0 && continuesCharacter(text[start]))
            --start;
        length += headerLength(text.substr(start, begin - start));
        if (length > room)
            break;
        begin = start;
    }
    return text.size() - begin;
}

// Text cut in its middle to fit room (1 or more), escaped: its start and its end around an
// ellipsis, the end taking the larger half so that an extension stays.
std::string cutInMiddle(std::string_view text, std::size_t room)
{
    const std::size_t rest = room - 1;
    const std::size_t head = startWithin(text, rest / 2);
    const std::size_t tail = endWithin(text.substr(head), rest - headerLength(text.substr(0, head)));
    return escaped(text.substr(0, head)) + ellipsis + escaped(text.substr(text.size() - tail));
}

} // namespace

std::string pageHeader(const std::string& fileName, const std::string& sheetName)
{
    const std::string path = fileNameToUtf8(fileName);
    const std::string sheet = escaped(" [" + sheetName + "]");
    // Sheet names have at most 31 characters, so room is left.
    const std::size_t room = xls::limits::headerFooterLength - headerLength(" [" + sheetName + "]");
    if (headerLength(path) <= room)
        return escaped(path) + sheet;
    const std::size_t separator = path.rfind(folderSeparator);
    if (separator == std::string::npos || separator == 0) // no folders to stand for
        return cutInMiddle(path, room) + sheet;
    // The separator stays in front of the name, so that it reads as a file in a folder.
    const std::string_view folders = std::string_view(path).substr(0, separator);
    const std::string_view name = std::string_view(path).substr(separator);
    const std::size_t shortest = 1 + headerLength(name); // behind the ellipsis
    if (shortest > room)
        return ellipsis + cutInMiddle(name, room - 1) + sheet;
    return escaped(folders.substr(0, startWithin(folders, room - shortest))) + ellipsis + escaped(name) + sheet;
}
