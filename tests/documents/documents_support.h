/*
 * Shared helpers for the document tests. compactOutput runs a callback against a compact-layout
 * writer over a string stream and returns the text it produced. The recorded namespace holds the
 * fixed text of a measurement folder's files, which the tests write into scratch folders and
 * compare exports and copies against.
 */
#pragma once

#include "tests/support/ScratchDir.h"

#include "movra/xml/oxmlstream.h"

#include <functional>
#include <sstream>
#include <string>

// What a writer in compact layout makes of the calls, as one string.
inline std::string compactOutput(const std::function<void(movra::xml::oxmlbasestream&)>& calls)
{
    std::ostringstream text;
    movra::xml::oxmlstream out(text, true);
    calls(out);
    return text.str();
}

// The files of a measurement folder as the recorder writes them.
namespace recorded {

const std::string measurement =
    "<?xml version=\"1.0\"?>\n"
    "<measurement time=\"2024-03-05T09:30:12.250000Z\" localtime=\"2024-03-05T10:30:12.250000\" "
    "interval=\"1000\" samples=\"60\"/>\n";

// The $SERIAL start value sits on its own indented line, and export tests expect it to come out as
// just 123456.
const std::string structure =
    "<?xml version=\"1.0\"?>\n"
    "<structure>\n"
    "  <folder name=\"$DEVICE\">\n"
    "    <folder name=\"$SYSTEM\">\n"
    "      <data name=\"$SERIAL\" type=\"0x11\" bank=\"2\" size=\"8\" id=\"3\" linkid=\"0x00020010\">\n"
    "        123456\n"
    "      </data>\n"
    "      <data name=\"$NOTE\" type=\"0x11\" bank=\"2\" size=\"8\" id=\"4\" linkid=\"0x00020018\"/>\n"
    "    </folder>\n"
    "  </folder>\n"
    "</structure>\n";

// There is no closing </samples> here. Tests append rows and the end tag themselves, or leave the
// end tag off to imitate a recording still running.
const std::string logHeader = "<?xml version=\"1.0\"?><samples>\n"
                              "<value path=\":$DEVICE:$SYSTEM:$SERIAL\"/>\n"
                              "<value path=\":$DEVICE:$MEASURE:$U\"/>\n";

const std::string summary = "<?xml version=\"1.0\"?>\n<summary interval=\"1000\" samples=\"60\" serial=\"123456\"/>\n";

inline std::string row(const std::string& dtime, const std::string& values)
{
    // dtime and values are inserted unescaped. For example, row("0000000.000012", "123456 3.5")
    // gives <row dtime="0000000.000012">123456 3.5</row> followed by a newline.
    return "<row dtime=\"" + dtime + "\">" + values + "</row>\n";
}

} // namespace recorded
