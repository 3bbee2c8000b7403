// The tool service's documents on arbitrary parameters: they either come out whole or fail
// with an exception that the service turns into its error page; no other end, and a document
// never grows far beyond what the picture's limits allow.
#include "ParameterParts.h"
#include "ToolService.h"

#include "movra/xml/oxmlstream.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool fit = data[0] % 2 == 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::ostringstream document;
    movra::xml::oxmlstream out(document, true);
    try {
        if (fit)
            ToolService::polyfit(out, splitParameters(text));
        else
            ToolService::polySvg(out, splitParameters(text));
    } catch (const std::exception&) {
        return 0;
    }
    out.flush();
    // About twelve characters a curve sample and a bounded number of samples, plus what the
    // other drawings copy of the parameters.
    if (document.str().size() > (std::size_t{1} << 24) + 40 * size)
        std::abort();
    return 0;
}
