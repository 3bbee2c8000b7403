#pragma once

#include <istream>
#include <memory>
#include <streambuf>
#include <string>
#include <utility>

#include "movra/xml/failure.h"
#include "movra/xml/ixmlstream.h"
#include "movra/xml/node.h"

// A stream buffer that hands out one character per underflow and never says how
// much is available, so every character crosses a refill of the reader.
class trickleBuffer : public std::streambuf {
public:
    explicit trickleBuffer(std::string data) : data(std::move(data)) {}

protected:
    int_type underflow() override
    {
        if (at >= data.size())
            return traits_type::eof();
        current = data[at++];
        setg(&current, &current, &current + 1);
        return traits_type::to_int_type(current);
    }

private:
    std::string data;
    std::size_t at = 0;
    char current = 0;
};

// One short token per node, e.g. `<a @x=1 t[y] / $`; a failure ends the list with
// `!` and the reason.
inline std::string describe(const movra::xml::node& n)
{
    using namespace movra::xml;
    switch (n.type()) {
    case code::document: {
        const auto& d = static_cast<const document&>(n);
        return "doc(" + d.encoding + "," + d.standalone + ")";
    }
    case code::tag: return "<" + static_cast<const tag&>(n).name;
    case code::attribute: {
        const auto& a = static_cast<const attribute&>(n);
        return "@" + a.name + "=" + a.value;
    }
    case code::text: return "t[" + static_cast<const text&>(n).content + "]";
    case code::cdata: return "cd[" + static_cast<const cdata&>(n).content + "]";
    case code::instruction: {
        const auto& i = static_cast<const instruction&>(n);
        return "?" + i.target + "[" + i.data + "]";
    }
    case code::comment: return "c[" + static_cast<const comment&>(n).content + "]";
    case code::endtag: return "/";
    case code::enddocument: return "$";
    default: return "?";
    }
}

inline std::string readAll(movra::xml::ixmlstream& reader)
{
    std::string out;
    try {
        while (std::unique_ptr<movra::xml::node> n{reader.read()})
            out += (out.empty() ? "" : " ") + describe(*n);
    } catch (const movra::xml::failure& f) {
        const std::string prefix = "XML parse error: ";
        const std::string what = f.what();
        out += (out.empty() ? "!" : " !") +
               (what.compare(0, prefix.size(), prefix) == 0 ? what.substr(prefix.size()) : "(no prefix) " + what);
    }
    return out;
}
