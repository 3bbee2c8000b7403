#pragma once

#include "import_support.h"
#include "tests/xls/readers.h"
#include "zdat_writer.h"

#include <fstream>
#include <iterator>
#include <string>

// Imports documents and exports them, reading the output back with independent readers.
struct ExportFixture : ImportFixture {
    std::string exportTo(const std::string& name)
    {
        const std::string file = dir / name;
        t.converter.exportFile(file);
        return file;
    }

    // The error text thrown by the export ("" when none is thrown).
    std::string exportError(const std::string& file)
    {
        try {
            t.converter.exportFile(file);
        } catch (const std::string& error) {
            return error;
        }
        return "";
    }

    static std::string bytesOf(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::vector<std::string> filesInDir() const
    {
        std::vector<std::string> names;
        for (const auto& entry : boost::filesystem::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// A recording of n rows of one float data point, one row a second.
inline std::string rowsOfOneFloat(int n)
{
    ZdatWriter w;
    w.measurement("2024-03-05T10:30:12.250000");
    w.structure().folder("$DEVICE").data("u", 81, 5, 1, "0").end().end();
    w.samples({":$DEVICE:u"});
    for (int r = 0; r < n; ++r)
        w.row(ZdatWriter::dtime(r, 500000), std::to_string(r) + ".5");
    return w.end().document();
}

// A recording of arrays and texts as the server writes them: a float array, a text with
// blanks and a comma (quoted in the rows), a boolean array and a 64-bit integer; the folder
// above names the columns. The second row has no values of its own, the third is cut short.
inline std::string arraysAndTexts()
{
    ZdatWriter w;
    w.measurement("2024-03-05T10:30:12.250000");
    w.structure().folder("$DEVICE").data("$NAME", 0x11, 3, 24, "Bench A").folder("M");
    w.data("volt", 0x51, 5, 3, "0 0 0").data("label", 0x11, 3, 24, "").data("flags", 0x00, 5, 2, "true true");
    w.data("n", 0x40, 5, 1, "0").end().end().end();
    w.samples({":$DEVICE:M:volt", ":$DEVICE:M:label", ":$DEVICE:M:flags", ":$DEVICE:M:n"});
    w.row(ZdatWriter::dtime(0), "1.5 2.5 -3 \"channel B, left\" true false 1234567890123");
    w.row(ZdatWriter::dtime(1), "");
    w.row(ZdatWriter::dtime(2), "4 5");
    return w.end().document();
}
