// Reader throughput on a generated ~100 MB compact recording log (rows of
// `<row dtime="...">` with ten values), against libexpat parsing the same bytes in
// the same run. Prints MB/s of each run, the medians, their ratio and the growth of
// the peak resident set while each parser runs. The headline is the pull path, the
// reader's calls as the converter makes them for a zdat document (a pattern node
// expected, the attributes taken one by one, the text read, the end tag expected); the plain loop
// of `read`, which builds every node, is reported beside it.
//
//   bench_xml_reader [megabytes=100] [runs=5]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

#include <expat.h>

#include "movra/xml/ixmlstream.h"
#include "movra/xml/node.h"

namespace {

constexpr std::size_t chunkSize = 64 * 1024;

// The document as the recorder writes a log file: the header, one `value` element
// per item, then one row per sample, each row followed by a line feed.
std::string makeLog(std::size_t bytes)
{
    std::string doc = "<?xml version=\"1.0\"?><samples>\n";
    for (int i = 0; i < 10; ++i)
        doc += "<value path=\":$DEVICE:$MEASURE:$CHANNEL" + std::to_string(i) + "\"/>\n";
    doc.reserve(bytes + 256);
    unsigned seed = 12345;
    char row[512];
    for (long sample = 0; doc.size() < bytes; ++sample) {
        const long us = sample * 250000;
        int n = std::snprintf(row, sizeof row, "<row dtime=\"%07ld.%06ld\">", us / 1000000, us % 1000000);
        for (int v = 0; v < 10; ++v) {
            seed = seed * 1103515245u + 12345u;
            const unsigned r = (seed >> 8) % 100000;
            if (v == 9)
                n += std::snprintf(row + n, sizeof row - n, "%s", r & 1 ? "true" : "false");
            else if (v % 3 == 0)
                n += std::snprintf(row + n, sizeof row - n, "%u ", r);
            else
                n += std::snprintf(row + n, sizeof row - n, "%.4g ", (r - 50000.0) / 37.0);
        }
        n += std::snprintf(row + n, sizeof row - n, "</row>\n");
        doc.append(row, static_cast<std::size_t>(n));
    }
    doc += "</samples>";
    return doc;
}

// A read-only stream buffer over memory, so both parsers read the same bytes and
// neither pays for a copy of the document.
class memoryBuffer : public std::streambuf {
public:
    memoryBuffer(const char* data, std::size_t size)
    {
        char* p = const_cast<char*>(data);
        setg(p, p, p + size);
    }
};

long statusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0)
            return std::atol(line.c_str() + n + 1);
    return -1;
}

// Resets the peak resident set so that the next VmHWM covers one parse only.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Result {
    double mbPerSecond;
    long peakGrowthKb;
    long nodes;
};

template <typename Parse>
Result measure(const std::string& doc, Parse parse)
{
    resetPeak();
    const long before = statusKb("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    const long nodes = parse();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const long peak = statusKb("VmHWM:");
    return {doc.size() / 1e6 / took.count(), peak - before, nodes};
}

// Every node read, as a consumer of `read` sees them.
long parseNodes(const std::string& doc)
{
    memoryBuffer buffer(doc.data(), doc.size());
    std::istream in(&buffer);
    movra::xml::ixmlstream reader(in);
    long nodes = 0;
    while (std::unique_ptr<movra::xml::node> n{reader.read()})
        ++nodes;
    return nodes;
}

// The attributes that follow a tag, taken one at a time as the converter takes them, keeping
// only the value of `wanted` (when not empty).
void takeAttributes(movra::xml::ixmlstream& reader, const std::string& wanted, std::string& value)
{
    value.clear();
    for (;;) {
        const movra::xml::node* next = reader.peek();
        if (!next || next->type() != movra::xml::code::attribute)
            return;
        const std::unique_ptr<movra::xml::node> taken(reader.get());
        auto& attribute = static_cast<movra::xml::attribute&>(*taken);
        if (attribute.name == wanted)
            value = std::move(attribute.value);
    }
}

// The rows walked with the pull helpers, with the calls the converter makes for the
// samples of a zdat document: pattern nodes built once, each element's attributes taken
// after its tag was expected.
long parseRows(const std::string& doc)
{
    static const movra::xml::document declaration;
    static const movra::xml::tag samples("samples");
    static const movra::xml::tag value("value");
    static const movra::xml::tag row("row");
    static const movra::xml::endtag endTag;
    memoryBuffer buffer(doc.data(), doc.size());
    std::istream in(&buffer);
    movra::xml::ixmlstream reader(in);
    reader.skipComments = true;
    std::string attribute;
    std::string values;
    long rows = 0;
    if (!reader.expect(declaration) || !reader.expect(samples))
        std::abort();
    takeAttributes(reader, "", attribute);
    for (;;) {
        if (reader.expect(endTag))
            break;
        if (reader.expect(value)) {
            takeAttributes(reader, "path", attribute);
            if (!reader.expect(endTag))
                std::abort();
        } else if (reader.expect(row)) {
            takeAttributes(reader, "dtime", attribute);
            reader.readText(values);
            if (!reader.expect(endTag))
                std::abort();
            ++rows;
        } else {
            std::abort();
        }
    }
    return rows;
}

struct expatState {
    long events = 0;
    std::string text; // character data of the current element, as a consumer collects it
};

long parseExpat(const std::string& doc)
{
    XML_Parser parser = XML_ParserCreate(nullptr);
    expatState state;
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(
        parser,
        [](void* user, const XML_Char*, const XML_Char** attrs) {
            auto* s = static_cast<expatState*>(user);
            s->text.clear();
            for (; *attrs; attrs += 2)
                ++s->events;
            ++s->events;
        },
        [](void* user, const XML_Char*) {
            auto* s = static_cast<expatState*>(user);
            if (!s->text.empty())
                ++s->events;
            s->text.clear();
            ++s->events;
        });
    XML_SetCharacterDataHandler(parser, [](void* user, const XML_Char* s, int len) {
        static_cast<expatState*>(user)->text.append(s, static_cast<std::size_t>(len));
    });
    for (std::size_t at = 0; at < doc.size(); at += chunkSize) {
        const std::size_t n = std::min(chunkSize, doc.size() - at);
        if (XML_Parse(parser, doc.data() + at, static_cast<int>(n), 0) == XML_STATUS_ERROR)
            std::abort();
    }
    if (XML_Parse(parser, nullptr, 0, 1) == XML_STATUS_ERROR)
        std::abort();
    XML_ParserFree(parser);
    return state.events;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const std::string doc = makeLog(megabytes * 1000000);
    std::printf("document: %.1f MB\n", doc.size() / 1e6);

    struct Contender {
        const char* name;
        long (*parse)(const std::string&);
        std::vector<double> rates;
        long peakKb = 0;
    } contenders[] = {
        {"ixmlstream read", parseNodes, {}},
        {"ixmlstream pull", parseRows, {}},
        {"expat", parseExpat, {}},
    };
    for (int run = 0; run < runs; ++run) {
        for (Contender& c : contenders) {
            const Result r = measure(doc, [&] { return c.parse(doc); });
            c.rates.push_back(r.mbPerSecond);
            c.peakKb = std::max(c.peakKb, r.peakGrowthKb);
            std::printf("run %d %-16s %8.1f MB/s  peak RSS growth %6ld kB  (%ld)\n", run + 1, c.name, r.mbPerSecond,
                        r.peakGrowthKb, r.nodes);
        }
    }
    const double expat = median(contenders[2].rates);
    for (const Contender& c : contenders)
        std::printf("median %-16s %8.1f MB/s  ratio to expat %.2f  max peak RSS growth %ld kB\n", c.name,
                    median(c.rates), median(c.rates) / expat, c.peakKb);
    std::printf("headline (the converter's path, ixmlstream pull): %.1f MB/s, %.2f x expat\n",
                median(contenders[1].rates), median(contenders[1].rates) / expat);
    return 0;
}
