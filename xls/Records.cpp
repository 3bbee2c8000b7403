#include "Records.h"

namespace xls::record {

namespace {

// Build and year of the writing application as Excel 97 gives them; readers only look at
// the version and the substream type.
constexpr unsigned build = 0x0DBB;
constexpr unsigned year = 0x07CC;
constexpr std::uint32_t lowestVersion = 0x06;

} // namespace

void putBof(Bytes& out, unsigned substream)
{
    Bytes data;
    data.u16(biff8);
    data.u16(substream);
    data.u16(build);
    data.u16(year);
    data.u32(0); // file history
    data.u32(lowestVersion);
    put(out, bof, data);
}

void putEof(Bytes& out)
{
    put(out, eof, Bytes());
}

} // namespace xls::record
