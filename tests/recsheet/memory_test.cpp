// The heap an import takes at its most, against the size of the document: a small multiple
// whatever the document's shape, also where the shape makes the import fail; paths that repeat
// their folders' names may add what a device's deepest paths take.
#include "import_support.h"

#include "recsheet/core/StructureImport.h"
#include "tests/support/CountingNew.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string declaration = "<?xml version=\"1.0\"?>";

std::string repeated(const std::string& text, int times)
{
    std::string out;
    out.reserve(text.size() * std::size_t(times));
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// Attributes of distinct names, as many as asked for.
std::string attributes(int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += " a" + std::to_string(i) + "=\"\"";
    return out;
}

// A data point in each of many folders nested one in the other: each path repeats the
// names of all folders around it.
std::string nestedFolders(int depth)
{
    return "<structure>" + repeated("<folder name=\"f\"><data name=\"d\" type=\"1\" bank=\"1\" size=\"1\"/>", depth) +
           repeated("</folder>", depth) + "</structure>";
}

// Many data points in one folder of a long name.
std::string longFolderName(int dataPoints)
{
    return "<structure><folder name=\"" + std::string(20000, 'n') + "\">" +
           repeated("<data name=\"d\" type=\"1\" bank=\"1\" size=\"1\"/>", dataPoints) + "</folder></structure>";
}

// The import reserves stores from the document's size (some three bytes for each), and the
// shapes below may hold a few copies of it or of a long name on top.
constexpr long long heapPerDocumentByte = 8;
// Paths, which repeat their folders' names, may take what a device's deepest paths take, and
// each is held twice (by path and by description).
constexpr long long pathHeapPerDocumentByte = 2 * devicePaths::bytesPerDocumentByte + heapPerDocumentByte;

TEST(ImportMemory, StaysASmallMultipleOfTheDocumentWhateverItsShape)
{
    const int many = 200000;
    const std::pair<std::string, long long> shapes[] = {
        {"<samples><value path=\":a\"/><row dtime=\"1\"" + attributes(many) + ">1</row></samples>",
         heapPerDocumentByte},
        {"<samples><value path=\":a\"" + attributes(many) + "/></samples>", heapPerDocumentByte},
        {"<structure><data name=\"d\" type=\"1\" bank=\"1\" size=\"1\"" + attributes(many) + "/></structure>",
         heapPerDocumentByte},
        {"<measurement" + attributes(many) + "/>", heapPerDocumentByte},
        {nestedFolders(5000), pathHeapPerDocumentByte},
        {longFolderName(2000), pathHeapPerDocumentByte},
    };
    for (const auto& [shape, perByte] : shapes) {
        const std::string document = declaration + "<zdat>" + shape + "</zdat>";
        SCOPED_TRACE(document.substr(0, 80));
        ImportFixture f;
        const std::string file = f.dir / "doc.zdat";
        writeBytes(file, document);
        alloccount::heldBytes = alloccount::peakBytes = 0;
        alloccount::counting = true;
        try {
            f.t.converter.importZdatFile(file);
        } catch (const std::string&) {}
        alloccount::counting = false;
        EXPECT_LE(alloccount::peakBytes, perByte * static_cast<long long>(document.size()));
    }
}

} // namespace
