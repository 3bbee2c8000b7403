#pragma once

#include "movra/xml/node.h"
#include "movra/xml/oxmlstream.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

// Writes zdat documents as the server delivers them: the XML declaration, `zdat` with
// its version, then `measurement`, `structure`, `samples` and `summary` elements in
// whatever order the test calls for, all in the compact layout of the server's writer
// (or indented with Windows line ends, as a copy saved on Windows may be).
class ZdatWriter {
public:
    explicit ZdatWriter(bool compact = true) : out(text, compact)
    {
        out.inlineText = compact;
        out.writeDeclaration(movra::xml::document());
        start("zdat").attribute("version", "2.1");
    }

    ZdatWriter& measurement(const std::string& localTime)
    {
        return start("measurement")
            .attribute("time", "2024-03-05T09:30:12.250000Z")
            .attribute("localtime", localTime)
            .attribute("interval", "1000")
            .attribute("samples", "60")
            .end();
    }
    ZdatWriter& summary() { return start("summary").attribute("interval", "1000").attribute("samples", "60").end(); }

    ZdatWriter& structure() { return start("structure"); }
    ZdatWriter& folder(const std::string& name) { return start("folder").attribute("name", name); }
    ZdatWriter& data(const std::string& name, int type, int bank, int size, const std::string& value)
    {
        char linkid[16];
        std::snprintf(linkid, sizeof linkid, "0x%08x", unsigned(bank << 16 | ++items * 4));
        start("data")
            .attribute("name", name)
            .attribute("type", std::to_string(type))
            .attribute("bank", std::to_string(bank))
            .attribute("size", std::to_string(size))
            .attribute("id", std::to_string(items))
            .attribute("linkid", linkid);
        if (!value.empty()) {
            movra::xml::text node(value);
            out.write(&node);
        }
        return end();
    }

    ZdatWriter& samples(const std::vector<std::string>& paths)
    {
        start("samples");
        for (const std::string& path : paths)
            start("value").attribute("path", path).end();
        return *this;
    }
    ZdatWriter& row(const std::string& dtime, const std::string& values)
    {
        start("row").attribute("dtime", dtime);
        if (!values.empty()) {
            movra::xml::text node(values);
            out.write(&node);
        }
        return end();
    }

    // Anything the server would not write, as it stands (an empty text first closes a
    // start tag that is still open).
    ZdatWriter& raw(const std::string& markup)
    {
        movra::xml::text closer("");
        out.write(&closer);
        text << markup;
        return *this;
    }

    ZdatWriter& end()
    {
        out.writeEndTag();
        return *this;
    }

    // The document with `zdat` closed; with Windows line ends when crlf is set.
    std::string document(bool crlf = false)
    {
        out.writeEndTag();
        out.flush();
        std::string doc = text.str();
        if (!crlf)
            return doc;
        std::string windows;
        for (char c : doc) {
            if (c == '\n')
                windows += '\r';
            windows += c;
        }
        return windows;
    }

    // Seconds since the start of the recording as the recorder writes them.
    static std::string dtime(long seconds, long microseconds = 0)
    {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%07ld.%06ld", seconds, microseconds);
        return buffer;
    }

private:
    ZdatWriter& start(const std::string& name)
    {
        movra::xml::tag node(name);
        out.write(&node);
        return *this;
    }
    ZdatWriter& attribute(const std::string& name, const std::string& value)
    {
        movra::xml::attribute node(name, value);
        out.write(&node);
        return *this;
    }

    std::ostringstream text;
    movra::xml::oxmlstream out;
    int items = 0;
};

// A document of ten rows with values for three data points (float, integer, boolean).
inline std::string tenRowsOfThree()
{
    ZdatWriter w;
    w.structure().data("a", 81, 5, 1, "0").data("b", 0x31, 5, 1, "0").data("c", 0, 5, 1, "false").end();
    w.samples({":a", ":b", ":c"});
    for (int r = 0; r < 10; ++r)
        w.row(ZdatWriter::dtime(r), "1.5 7 true");
    return w.end().document();
}
