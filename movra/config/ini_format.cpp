/*
 * Converts between ini text and IniSections. parseIni reads line by line, takes the current
 * section from "[...]" header lines and stores each "key=value" line under it. formatIni writes
 * the map back in the same shape, framed by ';' comment lines that parseIni skips.
 */
#include "movra/config/ini_format.h"

#include "movra/text/space.h"

#include <string_view>

namespace movra::config {

IniSections parseIni(const std::string& text)
{
    IniSections sections;
    std::string current;
    std::size_t pos = 0;
    const std::size_t size = text.size();
    for (;;) {
        // Leading white space (the C locale's, whatever the process's) spans lines, so empty
        // lines and indentation vanish.
        while (pos < size && movra::text::isSpace(text[pos]))
            ++pos;
        if (pos >= size)
            break;
        const std::size_t eol = text.find('\n', pos);
        const std::size_t end = eol == std::string::npos ? size : eol;
        std::string_view line(text.data() + pos, end - pos);
        pos = eol == std::string::npos ? size : eol + 1;
        // A file written on Windows ends its lines with CR LF.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        if (line.front() == ';')
            continue;
        // The section name runs to the last ']', so "[a]b]" names "a]b". A '[' line without any
        // ']' leaves the current section as it was.
        if (line.front() == '[') {
            const std::size_t close = line.rfind(']');
            if (close != std::string_view::npos)
                current.assign(line.substr(1, close - 1));
            continue;
        }
        // The split is at the first '=', so "a=b=c" gives key "a" and value "b=c". Keys and values
        // are not trimmed beyond the line's leading white space, keys before any header go into
        // section "", and a repeated key keeps its last value.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        sections[current][std::string(line.substr(0, equals))] = std::string(line.substr(equals + 1));
    }
    return sections;
}

std::string formatIni(const IniSections& sections)
{
    // Each section is followed by an empty line, which parseIni skips as white space.
    std::string text = "; start of config file\n\n";
    for (const auto& [name, keys] : sections) {
        text += '[';
        text += name;
        text += "]\n";
        for (const auto& [key, value] : keys) {
            text += key;
            text += '=';
            text += value;
            text += '\n';
        }
        text += '\n';
    }
    text += "; end of config file\n";
    return text;
}

} // namespace movra::config
