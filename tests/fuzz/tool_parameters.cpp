// The tool service's documents on arbitrary parameters: they either come out whole or fail
// with an exception that the service turns into its error page; no other end, a document
// never grows far beyond what the picture's limits allow, and no step of a picture writes
// more than a bounded piece.
#include "measure/ParameterParts.h"
#include "measure/SvgPicture.h"
#include "measure/ToolService.h"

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
    std::size_t length = 0;
    try {
        if (fit) {
            std::ostringstream document;
            movra::xml::oxmlstream out(document, true);
            ToolService::polyfit(out, splitParameters(text));
            out.flush();
            length = document.str().size();
        } else {
            SvgPicture picture(text);
            while (picture.step()) {
                // A curve step writes some eighteen kilobytes; any other step copies at most
                // what one part holds, a few times over.
                if (picture.text().size() > (std::size_t{1} << 15) + 8 * size)
                    std::abort();
                length += picture.text().size();
                picture.text().clear();
            }
        }
    } catch (const std::exception&) {
        return 0;
    }
    // About twelve characters a curve sample and a bounded number of samples, plus what the
    // other drawings copy of the parameters.
    if (length > (std::size_t{1} << 24) + 40 * size)
        std::abort();
    return 0;
}
