/*
 * Holds the program's messages. Fixed error texts sit beside functions that build texts by
 * concatenation, with numbers written by std::to_string. The importError texts are the ones that
 * the structure import throws, such as pathsTooLong and dataEndExpected.
 */
#include "Texts.h"

const std::string errAbortedByUser = "aborted by user";
const std::string errUnsupportedFileExtension = "unsupported file extension";

namespace importError {
const std::string notAnXmlFile = "xml syntax error: not an xml file";
const std::string rootExpected = "xml syntax error: MeasurementSession tag expected";
const std::string measurementEndExpected = "xml syntax error: measurement end tag expected";
const std::string summaryEndExpected = "xml syntax error: summary end tag expected";
const std::string valueEndExpected = "xml syntax error: value end tag expected";
const std::string rowEndExpected = "xml syntax error: Row end tag expected";
const std::string unexpectedNodeInSamples = "xml syntax error: Unexpected node in Row tag";
const std::string unexpectedTagInZdat = "xml syntax error: Unexpected tag in zdat: ";
const std::string unexpectedNodeInZdat = "xml syntax error: Unexpected node in zdat tag";
const std::string unexpectedNodeInFolder = "xml syntax error: Unexpected node in folder tag";
const std::string dataEndExpected = "xml syntax error: DP end tag expected";
const std::string pathsTooLong =
    "data-point paths too long for the size of the document: its folders nest too deep or have too long names";
const std::string contentAfterRoot = "xml syntax error: content after the end tag of zdat";

// Builds the full message from the path and the two numbers: path ":A:b", count 300 and most 255
// give "data point :A:b claims 300 elements, but a device's item of its type has 0 to 255: its
// bytes lie in one memory bank".
std::string elementCountBeyondItem(const std::string& path, int count, unsigned most)
{
    return "data point " + path + " claims " + std::to_string(count) +
           " elements, but a device's item of its type has 0 to " + std::to_string(most) +
           ": its bytes lie in one memory bank";
}
} // namespace importError

namespace texts {
const std::string errorPrefix = "Error: ";
const std::string errorDuringImport = "Error during import";
const std::string errorCaption = "Error during conversion";
const std::string importCaption = "Import";
const std::string importTask = "Importing measurement data...";

std::string importingData(const std::string& fileName)
{
    return "Importing data from " + fileName;
}

std::string unableToOpenInputFile(const std::string& fileName, const std::string& reason)
{
    return "unable to open input file " + fileName + ": " + reason;
}

std::string unableToOpenOutputFile(const std::string& fileName, const std::string& reason)
{
    return "unable to open output file " + fileName + ": " + reason;
}

std::string importedRows(int rowCount, const std::string& fileName)
{
    return "Susessfully imported " + std::to_string(rowCount) + " data rows from " + fileName;
}

// Joins the reason after a colon and a blank, so "disk full" gives "Error during import: disk
// full".
std::string errorDuringImportBecause(const std::string& reason)
{
    return errorDuringImport + ": " + reason;
}

std::string importSucceeded(std::size_t rows, std::size_t values)
{
    // Takes the counts as std::size_t: 3 rows and 12 values give "Successfully imported 3 rows
    // with 12 values."
    return "Successfully imported " + std::to_string(rows) + " rows with " + std::to_string(values) + " values.";
}

std::string extraValuesDropped(const std::string& dtime)
{
    // The dtime text is put between double quotes as it stands, with no escaping.
    return "Values beyond the last column were dropped, first in the row with dtime \"" + dtime + "\"";
}

std::string noDescription(const std::string& path)
{
    return "The values of \"" + path +
           "\" have no description in the structure: they are exported as text under their path";
}

// The row count comes first, then the sentence: 4 rows with first dtime "10.5" give "4 rows hold
// texts ... first in the row with dtime "10.5"".
std::string rowsLeftEmpty(int rows, const std::string& firstDtime)
{
    return std::to_string(rows) +
           " rows hold texts whose words cannot be told from the next values; their values from the first "
           "text column on were left empty, first in the row with dtime \"" +
           firstDtime + "\"";
}

// Offset 2048 with 17 whole rows gives "The document ends early, at byte 2048; the 17 whole rows
// before that point were imported".
std::string documentEndsEarly(std::int64_t offset, int wholeRows)
{
    return "The document ends early, at byte " + std::to_string(offset) + "; the " + std::to_string(wholeRows) +
           " whole rows before that point were imported";
}

// Begins with "; " and no capital, so it reads as a continuation of the message placed before it:
// offset 512 gives "; the broken part of the document begins at byte 512".
std::string brokenAt(std::int64_t offset)
{
    return "; the broken part of the document begins at byte " + std::to_string(offset);
}
} // namespace texts
