/*
 * Turns split request parameters into a name-to-value map and prepares parameter text for trace
 * lines. traceParameters cuts the text first, then masks password values, then escapes control
 * bytes, so the note of the full length comes after the escaped text.
 */
#include "ParameterMap.h"

#include "MeasureTrace.h"

#include <algorithm>

ParameterMap parseParameters(std::vector<std::string>& parts)
{
    ParameterMap parameters;
    for (std::string& part : parts) {
        const std::string::size_type equals = part.find('=');
        if (equals == std::string::npos)
            continue;
        parameters[part.substr(0, equals)] = part.substr(equals + 1);
        // An emptied part is marked as taken; the remove_if below drops it together with parts
        // that were empty from the start, keeping the order: "a=1", "b", "" give {a: 1} and leaves
        // only "b".
        part.clear();
    }
    parts.erase(std::remove_if(parts.begin(), parts.end(), [](const std::string& part) { return part.empty(); }),
                parts.end());
    return parameters;
}

std::string maskPasswords(const std::string& parameters)
{
    static const std::string name = "password=";
    std::string text = parameters;
    for (std::string::size_type part = 0; part < text.size();) {
        std::string::size_type end = text.find('&', part);
        if (end == std::string::npos)
            end = text.size();
        // Only a part that begins exactly with "password=" and has at least one value byte is
        // masked; "password=" alone and "xpassword=1" stay as they are.
        if (text.compare(part, name.size(), name) == 0 && part + name.size() < end) {
            text.replace(part + name.size(), end - part - name.size(), maskedPassword);
            // The replacement changes the text's length, so the part's end is moved to where the
            // mask ends, and the next part begins just past the "&".
            end = part + name.size() + maskedPassword.size();
        }
        part = end + 1;
    }
    return text;
}

namespace {

// What follows a text cut for a trace line.
std::string cutNote(std::size_t fullSize)
{
    return "... [cut, " + std::to_string(fullSize) + " bytes in all]";
}

} // namespace

std::string traceParameters(std::string_view parameters)
{
    if (parameters.size() <= TRACED_PARAMETER_BYTES)
        return escapeControlBytes(maskPasswords(std::string(parameters)));
    // A password value that runs past the cut is still masked up to the cut, since the last part
    // runs to the end of the cut text.
    return escapeControlBytes(maskPasswords(std::string(parameters.substr(0, TRACED_PARAMETER_BYTES)))) +
           cutNote(parameters.size());
}

std::string cutForTrace(std::string_view text)
{
    if (text.size() <= TRACED_PARAMETER_BYTES)
        return std::string(text);
    return std::string(text.substr(0, TRACED_PARAMETER_BYTES)) + cutNote(text.size());
}

std::string escapeControlBytes(const std::string& text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            escaped += "\\x";
            // The high nibble first, then the low one: a line feed (0x0A) becomes "\x0A".
            escaped += digits[byte >> 4];
            escaped += digits[byte & 0x0F];
        } else {
            escaped += c;
        }
    }
    return escaped;
}
