#include "Workbook.h"

#include "Container.h"
#include "Error.h"
#include "Limits.h"
#include "Palette.h"
#include "Records.h"
#include "SpillFile.h"
#include "Text.h"

#include <algorithm>
#include <cctype>

namespace xls {

namespace {

// The stream a BIFF8 workbook lives in.
constexpr const char* streamName = "Workbook";

constexpr unsigned utf16Codepage = 1200;
constexpr unsigned dates1900 = 0;

// WINDOW1: position and size of the workbook window in twips, with scroll bars and sheet
// tabs shown, the first sheet active and the tab bar taking 60 per cent of the width.
constexpr unsigned windowLeft = 0x0168, windowTop = 0x001E, windowWidth = 0x3A5C, windowHeight = 0x23BE;
constexpr unsigned windowScrollBarsAndTabs = 0x0038;
constexpr unsigned tabRatio = 600;

constexpr unsigned visible = 0;
constexpr unsigned worksheet = 0;

// Streams shorter than this go to the compound file's mini stream, where not every version of
// Excel looks for the workbook; zeros behind the last sheet keep it out of there, and
// readers stop at the last sheet's end.
constexpr std::uint64_t miniStreamCutoff = 4096;

constexpr std::string_view forbiddenInSheetNames = ":\\/?*[]";

std::string lowerAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

Workbook::Workbook(std::string path) : path_(std::move(path)), spill_(std::make_unique<SpillFile>(path_)) {}

Workbook::~Workbook() = default;

FormatId Workbook::addFormat(const Format& format)
{
    return formats_.add(format);
}

Sheet& Workbook::addSheet(std::string_view name)
{
    if (closed_)
        throw Error("the workbook is closed");
    const std::size_t length = text::utf16Length(name, "a sheet name");
    if (length == 0 || length > static_cast<std::size_t>(limits::sheetNameLength))
        throw Error("sheet name \"" + std::string(name) + "\" must have 1 to " +
                    std::to_string(limits::sheetNameLength) + " characters");
    if (name.find_first_of(forbiddenInSheetNames) != std::string_view::npos || name.front() == '\'' ||
        name.back() == '\'')
        throw Error("sheet name \"" + std::string(name) + "\" holds a character that sheet names cannot hold");
    for (const auto& sheet : sheets_)
        if (lowerAscii(sheet->name()) == lowerAscii(name))
            throw Error("the workbook already has a sheet named \"" + sheet->name() + "\"");
    if (!sheets_.empty())
        sheets_.back()->finish();
    sheets_.push_back(
        std::unique_ptr<Sheet>(new Sheet(std::string(name), sheets_.empty(), strings_, formats_, *spill_)));
    return *sheets_.back();
}

void Workbook::close()
{
    if (closed_)
        throw Error("the workbook is closed");
    if (sheets_.empty())
        throw Error("a workbook needs at least one sheet");
    sheets_.back()->finish();

    Bytes globals;
    record::putBof(globals, record::globalsSubstream);
    Bytes codepage;
    codepage.u16(utf16Codepage);
    record::put(globals, record::codepage, codepage);
    Bytes window;
    for (unsigned v : {windowLeft, windowTop, windowWidth, windowHeight, windowScrollBarsAndTabs, 0u, 0u, 1u, tabRatio})
        window.u16(v);
    record::put(globals, record::window1, window);
    Bytes datemode;
    datemode.u16(dates1900);
    record::put(globals, record::datemode, datemode);
    formats_.write(globals);
    colour::putPalette(globals);

    std::vector<std::size_t> sheetOffsetAt;
    for (const auto& sheet : sheets_) {
        const std::size_t at = record::begin(globals, record::boundsheet);
        sheetOffsetAt.push_back(globals.size());
        globals.u32(0);
        globals.u8(visible);
        globals.u8(worksheet);
        text::putShortString(globals, text::toUtf16(sheet->name(), "a sheet name"));
        record::finish(globals, at);
    }
    strings_.write(globals);
    record::putEof(globals);

    // Every size is known now: where each sheet starts, and whether the stream stays within
    // the 32-bit positions the format has, is settled before the file is created.
    std::vector<std::uint32_t> offsets;
    std::uint64_t position = globals.size();
    for (const auto& sheet : sheets_) {
        offsets.push_back(static_cast<std::uint32_t>(std::min<std::uint64_t>(position, UINT32_MAX)));
        position += sheet->head(0).size() + sheet->bodySize() + sheet->tail().size();
        if (position > limits::streamSize)
            throw Error("the workbook is too large for the format (more than 4 GiB)");
    }
    for (std::size_t i = 0; i < sheets_.size(); ++i)
        globals.put32At(sheetOffsetAt[i], offsets[i]);

    Container container(path_, streamName);
    container.write(globals.data(), globals.size());
    for (std::size_t i = 0; i < sheets_.size(); ++i) {
        const Sheet& sheet = *sheets_[i];
        const Bytes head = sheet.head(offsets[i]);
        container.write(head.data(), head.size());
        spill_->copy(sheet.bodyBegin_, sheet.bodyEnd_,
                     [&](const std::uint8_t* data, std::size_t size) { container.write(data, size); });
        const Bytes tail = sheet.tail();
        container.write(tail.data(), tail.size());
    }
    if (position < miniStreamCutoff) {
        const std::vector<std::uint8_t> padding(miniStreamCutoff - position, 0);
        container.write(padding.data(), padding.size());
    }
    container.close();
    closed_ = true;
}

} // namespace xls
