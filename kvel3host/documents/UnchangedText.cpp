#include "UnchangedText.h"

#include "movra/text/indent.h"
#include "movra/text/space.h"
#include "movra/xml/chars.h"

#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr unsigned char firstPrintable = 0x20;

bool isControl(char c)
{
    return static_cast<unsigned char>(c) < firstPrintable;
}

// The entities that the reader decodes to a character which the writer escapes with the
// same entity again.
bool isKeptEntity(std::string_view rest, bool inAttribute)
{
    for (std::string_view entity : {"&amp;", "&lt;", "&gt;"})
        if (rest.substr(0, entity.size()) == entity)
            return true;
    return inAttribute && rest.substr(0, 6) == "&quot;";
}

// Byte by byte, for the rare text that holds an entity or anything else of note.
bool passesCarefully(std::string_view s, bool inAttribute)
{
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (c == '&') {
            if (!isKeptEntity(s.substr(i), inAttribute))
                return false;
            i = s.find(';', i) + 1;
            continue;
        }
        if (movra::xml::isForbiddenControl(c) || c == '<' || c == '>')
            return false;
        ++i;
    }
    return true;
}

// Up to the delimiter: nothing to note on the way gives the plain case; anything else, even
// harmless, goes to `passesCarefully`.
UnchangedText scan(const char* from, const char* limit, char delimiter, bool inAttribute)
{
    const char* p = from;
    bool noted = false;
#if defined(__SSE2__)
    // Sixteen bytes at a time.
    const __m128i delimiters = _mm_set1_epi8(delimiter);
    const __m128i ampersands = _mm_set1_epi8('&');
    const __m128i lessThans = _mm_set1_epi8('<');
    const __m128i greaterThans = _mm_set1_epi8('>');
    const __m128i lastControl = _mm_set1_epi8(static_cast<char>(firstPrintable - 1));
    constexpr std::ptrdiff_t width = sizeof(__m128i);
    for (; limit - p > width; p += width) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(bytes, lastControl), bytes);
        const __m128i markup =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, ampersands), _mm_cmpeq_epi8(bytes, lessThans)),
                         _mm_cmpeq_epi8(bytes, greaterThans));
        const unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, delimiters)));
        const unsigned notes = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(control, markup)));
        if (ends) {
            const unsigned before = (ends & (0u - ends)) - 1; // the bits before the first end
            noted = noted || (notes & before) != 0;
            p += __builtin_ctz(ends);
            break;
        }
        if (notes) {
            noted = true;
            p = static_cast<const char*>(std::memchr(p, delimiter, static_cast<std::size_t>(limit - p)));
            if (!p)
                return {nullptr, false};
            break;
        }
    }
#endif
    for (; p != limit && *p != delimiter; ++p)
        noted = noted || isControl(*p) || *p == '&' || *p == '<' || *p == '>';
    if (p == limit)
        return {nullptr, false};
    if (noted)
        return {p, passesCarefully(std::string_view(from, static_cast<std::size_t>(p - from)), inAttribute)};
    return {p, true};
}

} // namespace

UnchangedText scanText(const char* from, const char* limit)
{
    UnchangedText scanned = scan(from, limit, '<', false);
    if (!scanned.end || !scanned.unchanged)
        return scanned;
    // Before the first character the reader skips what its locale takes for space; only
    // ASCII is sure not to be that. An empty text is no text node at all. A line break and
    // blanks at the end are taken for the layout of an indented file and dropped.
    const std::string_view text(from, static_cast<std::size_t>(scanned.end - from));
    scanned.unchanged = !text.empty() && static_cast<unsigned char>(text.front()) < 0x80 &&
                        !movra::text::isSpace(text.front()) && movra::text::endIndentLength(text) == 0;
    return scanned;
}

UnchangedText scanAttribute(const char* from, const char* limit)
{
    return scan(from, limit, '"', true);
}
