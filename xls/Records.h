#pragma once

#include "Bytes.h"

#include <cstddef>
#include <cstdint>

// The record layer of the workbook stream: every record is a 16-bit type, a 16-bit length
// and at most maxRecordData bytes. Each record type the writer uses is named here once.
namespace xls::record {

enum Type : std::uint16_t {
    bof = 0x0809,
    eof = 0x000A,
    codepage = 0x0042,
    window1 = 0x003D,
    datemode = 0x0022,
    font = 0x0031,
    format = 0x041E,
    xf = 0x00E0,
    style = 0x0293,
    palette = 0x0092,
    boundsheet = 0x0085,
    sst = 0x00FC,
    continue_ = 0x003C,
    extsst = 0x00FF,
    index = 0x020B,
    defaultRowHeight = 0x0225,
    header = 0x0014,
    footer = 0x0015,
    defColWidth = 0x0055,
    colinfo = 0x007D,
    dimensions = 0x0200,
    row = 0x0208,
    dbcell = 0x00D7,
    blank = 0x0201,
    number = 0x0203,
    rk = 0x027E,
    labelSst = 0x00FD,
    boolErr = 0x0205,
    window2 = 0x023E,
};

constexpr std::size_t headerSize = 4;
constexpr std::size_t maxRecordData = 8224;

// BOF: the version is BIFF8; the substream type tells the globals from a worksheet.
constexpr unsigned biff8 = 0x0600;
constexpr unsigned globalsSubstream = 0x0005;
constexpr unsigned worksheetSubstream = 0x0010;

// Starts a record of the given type in out and returns where its length field stands;
// finish() fills that field once the record's data has been appended.
inline std::size_t begin(Bytes& out, Type type)
{
    out.u16(type);
    const std::size_t at = out.size();
    out.u16(0);
    return at;
}

inline void finish(Bytes& out, std::size_t lengthAt)
{
    out.put16At(lengthAt, static_cast<unsigned>(out.size() - lengthAt - 2));
}

// A record whose data is already complete.
inline void put(Bytes& out, Type type, const Bytes& data)
{
    out.u16(type);
    out.u16(static_cast<unsigned>(data.size()));
    out.append(data);
}

void putBof(Bytes& out, unsigned substream);
void putEof(Bytes& out);

} // namespace xls::record
