#include "movra/xml/ixmlstream.h"

#include <algorithm>
#include <cstring>
#include <locale>

#include "movra/text/space.h"
#include "movra/xml/failure.h"

namespace movra {
namespace xml {

namespace {

void append(std::string& out, const unsigned char* from, const unsigned char* to)
{
    out.append(reinterpret_cast<const char*>(from), static_cast<std::size_t>(to - from));
}

constexpr std::size_t bufferSize = 64 * 1024;

// No entity of XML or HTML has a longer name; a reference that runs on past this is a stray
// `&` before a run of text.
constexpr std::size_t longestEntityName = 32;

// Whether text that ran on to the end of input took in markup: then it did not end where it
// was cut, but at a delimiter that a stray opener left it without.
bool tookMarkup(const std::string& text)
{
    return text.find('<') != std::string::npos;
}

// Character classes, one bit each; bytes are classified as unsigned char.
enum : unsigned char {
    localeSpace = 1, // space in the input stream's locale: skipped between nodes
    cSpace = 2,      // space in the C locale: may follow a tag name
    nameChar = 4,    // C-locale letter or digit, `_`, `-`, `.`, `:`
    dataBlank = 8,   // blank, line feed, tab: folded by whitespace normalisation
    ampersand = 16,
    lessThan = 32,
    doubleQuote = 64,
    singleQuote = 128,
};

unsigned char delimiterClass(unsigned char delimiter)
{
    switch (delimiter) {
    case '<': return lessThan;
    case '"': return doubleQuote;
    default: return singleQuote;
    }
}

} // namespace

ixmlstream::ixmlstream(std::istream& input) : input(input), buffer(new unsigned char[bufferSize])
{
    const auto& ctype = std::use_facet<std::ctype<char>>(input.getloc());
    for (int i = 0; i < 256; ++i) {
        const unsigned char c = static_cast<unsigned char>(i);
        unsigned char cls = 0;
        if (ctype.is(std::ctype_base::space, static_cast<char>(c)))
            cls |= localeSpace;
        if (movra::text::isSpace(static_cast<char>(c)))
            cls |= cSpace;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
            c == '.' || c == ':')
            cls |= nameChar;
        if (c == ' ' || c == '\n' || c == '\t')
            cls |= dataBlank;
        if (c == '&')
            cls |= ampersand;
        if (c == '<')
            cls |= lessThan;
        if (c == '"')
            cls |= doubleQuote;
        if (c == '\'')
            cls |= singleQuote;
        charClass[i] = cls;
    }
    next = end = buffer.get();
}

ixmlstream::~ixmlstream() = default;

void ixmlstream::reset()
{
    ixmlbasestream::reset();
    next = end = buffer.get();
    taken = 0;
    nodeStart = 0;
    brokenFrom = -1;
    ended = false;
    nodeCut = false;
}

std::istream::pos_type ixmlstream::position() const
{
    std::streambuf* source = input.rdbuf();
    if (!source)
        return std::istream::pos_type(-1);
    const std::istream::pos_type at = source->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    if (at == std::istream::pos_type(-1))
        return at;
    return at - static_cast<std::streamoff>(end - next);
}

// Takes what the stream buffer holds (at least one character, waiting for it if
// need be) without asking for more, so a reader on a live stream never blocks for
// input beyond what the document needs. A read error looks like the end of input.
bool ixmlstream::refill()
{
    ended = true;
    std::streambuf* source = input.rdbuf();
    if (!source)
        return false;
    std::streamsize available = source->in_avail();
    if (available <= 0) {
        if (available < 0 || std::istream::traits_type::eq_int_type(source->sgetc(), std::istream::traits_type::eof()))
            return false;
        available = std::max<std::streamsize>(source->in_avail(), 1);
    }
    const std::streamsize got =
        source->sgetn(reinterpret_cast<char*>(buffer.get()), std::min<std::streamsize>(available, bufferSize));
    if (got <= 0)
        return false;
    next = buffer.get();
    end = next + got;
    taken += got;
    ended = false;
    return true;
}

void ixmlstream::fail(const char* reason)
{
    state = 4;
    throw failure(std::string("XML parse error: ") + reason);
}

void ixmlstream::failFrom(std::int64_t from, const char* reason)
{
    brokenFrom = from;
    fail(reason);
}

void ixmlstream::skipWhitespace()
{
    for (;;) {
        while (next != end && (charClass[*next] & localeSpace))
            ++next;
        if (next != end || !refill())
            return;
    }
}

// Name characters up to the first other character, which stays in the input.
void ixmlstream::readName(std::string& out)
{
    out.clear();
    for (;;) {
        const unsigned char* p = next;
        while (p != end && (charClass[*p] & nameChar))
            ++p;
        append(out, next, p);
        next = p;
        if (next != end || !refill())
            return;
    }
}

// `name = "value"` or with single quotes; whitespace around `=` is allowed.
bool ixmlstream::readAttribute(std::string& attrName, std::string& attrValue)
{
    attrValue.clear();
    readName(attrName);
    skipWhitespace();
    if (getChar() != '=')
        return false;
    skipWhitespace();
    const int quote = getChar();
    if (quote != '"' && quote != '\'')
        return false;
    readData(attrValue, static_cast<unsigned char>(quote));
    getChar(); // the closing quote, if the input has one
    return true;
}

// Character data up to the delimiter (left in the input) or the end of input, with
// the five predefined entities decoded and, when asked for, whitespace folded. An
// attribute value takes a `<` as it is; one that then runs on to the end of input has
// taken in markup.
void ixmlstream::readData(std::string& out, unsigned char delimiter)
{
    out.clear();
    const unsigned char delimiterBit = delimiterClass(delimiter);
    const unsigned char stop = delimiterBit | ampersand | lessThan | (normalizeWhitespace ? dataBlank : 0);
    bool blankPending = false;
    bool lessThanTaken = false;
    for (;;) {
        if (next == end && !refill()) {
            if (lessThanTaken)
                brokenFrom = nodeStart;
            return;
        }
        // A run of ordinary characters; a single blank between two of them belongs to
        // the run as it is, since normalisation would write it unchanged.
        const unsigned char* p = next;
        while (p != end) {
            if (!(charClass[*p] & stop))
                ++p;
            else if (*p == ' ' && p != next && p + 1 != end && !(charClass[p[1]] & stop))
                p += 2;
            else
                break;
        }
        if (p != next) {
            if (blankPending) {
                out.push_back(' ');
                blankPending = false;
            }
            append(out, next, p);
            next = p;
            continue;
        }
        const unsigned char c = *next;
        const unsigned char cls = charClass[c];
        if (cls & delimiterBit)
            return;
        ++next;
        if (cls & (ampersand | lessThan)) {
            if (blankPending) {
                out.push_back(' ');
                blankPending = false;
            }
            if (cls & ampersand) {
                appendEntity(out);
            } else {
                out.push_back('<');
                lessThanTaken = true;
            }
        } else if (!out.empty()) {
            blankPending = true; // whitespace counts only between other characters
        }
    }
}

// After `&`: a name up to `;` (consumed), or up to the end of input, which cuts the reference.
// Unknown names, character references (`#` and a name) and the empty name stay as written. A
// reference that holds anything else before its `;` (a blank, markup, a quote, a line end) or
// runs on past any entity's length is a stray `&`: taken as it comes, it would swallow the
// document up to the next `;` anywhere.
void ixmlstream::appendEntity(std::string& out)
{
    const std::int64_t start = offset() - 1;
    entity.clear();
    for (int c; (c = getChar()) >= 0 && c != ';';) {
        if (!(charClass[c] & nameChar) && !(c == '#' && entity.empty()))
            failFrom(start, "malformed entity reference");
        if (entity.size() == longestEntityName)
            failFrom(start, "malformed entity reference");
        entity.push_back(static_cast<char>(c));
    }
    if (entity == "amp")
        out.push_back('&');
    else if (entity == "lt")
        out.push_back('<');
    else if (entity == "gt")
        out.push_back('>');
    else if (entity == "quot")
        out.push_back('"');
    else if (entity == "apos")
        out.push_back('\'');
    else {
        out.push_back('&');
        out.append(entity);
        out.push_back(';');
    }
}

// Everything before the first occurrence of the terminator, which is consumed. At
// the end of input the data read so far counts, less a partly matched terminator.
void ixmlstream::readUntil(std::string& out, const char* terminator)
{
    out.clear();
    const std::size_t length = std::strlen(terminator);
    const char last = terminator[length - 1];
    for (int c; (c = getChar()) >= 0;) {
        out.push_back(static_cast<char>(c));
        if (static_cast<char>(c) == last && out.size() >= length &&
            out.compare(out.size() - length, length, terminator) == 0) {
            out.resize(out.size() - length);
            return;
        }
    }
    nodeCut = true;
    if (tookMarkup(out))
        brokenFrom = nodeStart;
    for (std::size_t partial = std::min(length - 1, out.size()); partial > 0; --partial) {
        if (out.compare(out.size() - partial, partial, terminator, partial) == 0) {
            out.resize(out.size() - partial);
            return;
        }
    }
}

// After `<!--`: the text up to the first `--`, which must be followed by `>`.
void ixmlstream::readComment(std::string& out)
{
    out.clear();
    for (;;) {
        int c = getChar();
        if (c < 0)
            failInComment(out);
        if (c == '-') {
            c = getChar();
            if (c < 0)
                failInComment(out);
            if (c == '-') {
                c = getChar();
                if (c < 0)
                    failInComment(out);
                if (c != '>')
                    fail("malformed comment");
                return;
            }
            out.push_back('-');
        }
        out.push_back(static_cast<char>(c));
    }
}

// The end of input inside a comment cuts it, unless the comment had taken in markup.
void ixmlstream::failInComment(const std::string& text)
{
    if (tookMarkup(text))
        failFrom(nodeStart, "malformed comment");
    fail("malformed comment");
}

node* ixmlstream::read()
{
    switch (state) {
    case 0: return readDeclaration();
    case 1: return readContent();
    case 2: return readInsideTag();
    case 3: return nullptr;
    default: fail("internal error");
    }
}

node* ixmlstream::readDeclaration()
{
    nodeStart = offset();
    static const char signature[] = "<?xml";
    for (const char* s = signature; *s; ++s)
        if (getChar() != static_cast<unsigned char>(*s))
            fail("not an xml document");
    std::string encoding, standalone;
    for (;;) {
        skipWhitespace();
        const int c = peekChar();
        if (c < 0 || c == '?')
            break;
        readAttribute(name, value); // a malformed pseudo-attribute is passed over
        if (name == "version" && value != "1.0")
            fail("wrong version");
        if (name == "encoding")
            encoding = value;
        else if (name == "standalone")
            standalone = value;
    }
    getChar(); // the `?`
    if (getChar() != '>')
        fail("not an xml document");
    state = 1;
    return new document(encoding, standalone);
}

node* ixmlstream::readContent()
{
    skipWhitespace();
    nodeStart = offset();
    const int first = peekChar();
    if (first < 0) {
        if (!openTags.empty() || nodeCut)
            fail("unexpected end of file");
        state = 3;
        return new enddocument();
    }
    if (first != '<') {
        readData(data, '<');
        return new text(data);
    }
    ++next;
    switch (peekChar()) {
    case '/': {
        ++next;
        readName(name);
        skipWhitespace();
        if (getChar() != '>')
            fail("malformed end tag");
        if (openTags.empty())
            fail("to many end tags");
        if (openTags.back() != name)
            fail("end tag does not match start tag");
        openTags.pop_back();
        return new endtag();
    }
    case '!':
        ++next;
        switch (peekChar()) {
        case '[': {
            ++next;
            for (const char* s = "CDATA["; *s; ++s)
                if (getChar() != static_cast<unsigned char>(*s))
                    fail("malformed CDATA");
            readUntil(data, "]]>");
            return new cdata(data);
        }
        case '-':
            ++next;
            if (getChar() != '-')
                fail("malformed comment");
            readComment(data);
            return new comment(data);
        default: fail("we do not support DTD at the moment");
        }
    case '?': {
        ++next;
        readName(name);
        skipWhitespace();
        readUntil(data, "?>");
        return new instruction(name, data);
    }
    default: {
        readName(name);
        const int c = peekChar();
        if (c < 0)
            fail("malformed attribute"); // no tag is made of a name that the end of input may have cut
        if (c != '/' && c != '>' && !(charClass[c] & cSpace))
            fail("malformed tag name");
        state = 2;
        openTags.push_back(name);
        return new tag(name);
    }
    }
}

node* ixmlstream::readInsideTag()
{
    skipWhitespace();
    nodeStart = offset();
    switch (peekChar()) {
    case '>':
        ++next;
        state = 1;
        return readContent();
    case '/':
        ++next;
        skipWhitespace();
        if (getChar() != '>')
            fail("malformed single tag");
        if (openTags.empty())
            fail("to many end tags");
        openTags.pop_back();
        state = 1;
        return new endtag();
    default:
        if (!readAttribute(name, value))
            fail("malformed attribute");
        return new attribute(name, value);
    }
}

} // namespace xml
} // namespace movra
