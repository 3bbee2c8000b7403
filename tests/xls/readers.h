#pragma once

// Reads workbooks back with independent readers, never with our own code: xlrd (through
// xlsdump.py, which prints one fact a line) and gnumeric's ssconvert.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <tuple>
#include <vector>

namespace readers {

struct Run {
    int status;
    std::string out;
};

// Runs a shell command, its standard error joined to its output.
inline Run run(const std::string& command)
{
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("cannot run " + command);
    std::string out;
    std::array<char, 65536> buffer;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

inline std::string quoted(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct Cell {
    std::string type;  // text, number, date, bool, blank
    std::string value; // as xlsdump.py prints it: ascii() of texts, repr() of numbers
    int xf = -1;
    double number() const { return std::strtod(value.c_str(), nullptr); }
};

// What xlrd finds in a workbook.
struct Book {
    std::vector<std::string> sheetNames;
    std::vector<std::pair<int, int>> sheetSize; // rows, columns
    std::map<std::tuple<int, int, int>, Cell> cells;
    std::map<std::pair<int, int>, int> widths, heights, rowFormats;
    std::map<int, std::string> formats; // xf to its description line
    std::string dump;

    const Cell& cell(int sheet, int row, int column) const
    {
        const auto found = cells.find({sheet, row, column});
        if (found == cells.end())
            throw std::runtime_error("no cell " + std::to_string(sheet) + "/" + std::to_string(row) + "/" +
                                     std::to_string(column));
        return found->second;
    }
    bool has(int sheet, int row, int column) const { return cells.count({sheet, row, column}) > 0; }
};

inline Book readWithXlrd(const std::string& path)
{
    const Run r = run(std::string("/usr/bin/python3 ") + XLSDUMP_SCRIPT + " " + quoted(path));
    if (r.status != 0)
        throw std::runtime_error("xlrd cannot read " + path + ":\n" + r.out);
    Book book;
    book.dump = r.out;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "sheet") {
            int n;
            std::string name, rows, cols;
            in >> n;
            in >> std::ws;
            // ascii() quotes the name; it holds no blank in our tests' names but "Samples 1".
            std::string rest;
            std::getline(in, rest);
            const std::size_t end = rest.rfind(" rows=");
            name = rest.substr(1, end - 2);
            std::istringstream sizes(rest.substr(end));
            sizes >> rows >> cols;
            book.sheetNames.push_back(name);
            book.sheetSize.emplace_back(std::stoi(rows.substr(5)), std::stoi(cols.substr(5)));
        } else if (kind == "cell") {
            int s, row, col;
            Cell c;
            in >> s >> row >> col >> c.type;
            std::string rest;
            std::getline(in, rest);
            const std::size_t xfAt = rest.rfind(" xf=");
            c.value = rest.substr(1, xfAt - 1);
            c.xf = std::stoi(rest.substr(xfAt + 4));
            book.cells[{s, row, col}] = c;
        } else if (kind == "width" || kind == "height" || kind == "rowxf") {
            int s, at, v;
            in >> s >> at >> v;
            (kind == "width" ? book.widths : kind == "height" ? book.heights : book.rowFormats)[{s, at}] = v;
        } else if (kind == "xf") {
            int xf;
            in >> xf;
            std::string rest;
            std::getline(in, rest);
            book.formats[xf] = rest.substr(1);
        }
    }
    return book;
}

// ssconvert's reading of every sheet as CSV; it must open the workbook without complaint.
inline std::vector<std::string> sheetsAsCsv(const std::string& path, const std::string& scratchFolder)
{
    const std::string pattern = scratchFolder + "/ssconvert-%n.csv";
    const Run r = run("ssconvert -S " + quoted(path) + " " + quoted(pattern));
    if (r.status != 0 || !r.out.empty())
        throw std::runtime_error("ssconvert on " + path + " said:\n" + r.out);
    std::vector<std::string> sheets;
    for (int n = 0;; ++n) {
        std::ifstream in(scratchFolder + "/ssconvert-" + std::to_string(n) + ".csv", std::ios::binary);
        if (!in)
            return sheets;
        sheets.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
}

// The workbook as gnumeric's own XML, where header and footer can be seen.
inline std::string asGnumericXml(const std::string& path, const std::string& scratchFolder)
{
    const std::string out = scratchFolder + "/ssconvert.gnumeric";
    const Run r = run("ssconvert -T Gnumeric_XmlIO:sax " + quoted(path) + " " + quoted(out));
    if (r.status != 0)
        throw std::runtime_error("ssconvert on " + path + " said:\n" + r.out);
    return run("zcat -f " + quoted(out)).out;
}

} // namespace readers
