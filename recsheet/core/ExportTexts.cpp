/*
 * Defines the fixed texts of export and conversion, and builds the messages that carry names or
 * numbers by joining strings with std::to_string.
 */
#include "ExportTexts.h"

const std::string errUnableToWriteOutputFile = "unable to write output file";

namespace texts {
const std::string exportCaption = "Export";
const std::string convertCaption = "Convert";
const std::string buildingTable = "Building table...";
const std::string writingFile = "Writing file...";
const std::string finished = "Finished.";
const std::string errorDuringExport = "Error during export";
const std::string buildingInfoSheet = "Building info sheet...";
const std::string infoSheetDone = "Info sheet was generated.";
const std::string buildingSampleSheet = "Building sample sheet...";
const std::string sampleSheetDone = "Sample sheet was generated.";
const std::string writingOutputFile = "Writing output file...";
const std::string footer = "generated with Ventaro III";
const std::string saveDialogTitle = "ZDAT converter: Please select output file...";

// These take the place of a data point path in cellTextCut.
const std::string startTimeCell = "the start time";
const std::string timeOffsetCell = "a time offset";

std::string cellTextCut(const std::string& path, const std::string& sheet, int row, std::size_t characters,
                        std::size_t kept)
{
    // For path "A:b", sheet "Samples", row 3, 500 characters and 300 kept, this gives "The text of
    // A:b in sheet Samples, row 3, has 500 characters, more than a cell holds: its first 300 were
    // written."
    return "The text of " + path + " in sheet " + sheet + ", row " + std::to_string(row) + ", has " +
           std::to_string(characters) + " characters, more than a cell holds: its first " + std::to_string(kept) +
           " were written.";
}

std::string moreCellTextsCut(std::size_t count, std::size_t kept)
{
    return std::to_string(count) + " more texts had more characters than a cell holds: their first " +
           std::to_string(kept) + " were written.";
}

std::string exportStarted(const std::string& fileName)
{
    return fileName + " export started.";
}

std::string exportFinished(const std::string& fileName)
{
    return fileName + " export finished sucessfully.";
}

// Export passes the session's row count and the size of its valueCount map.
std::string exportSucceeded(std::size_t rows, std::size_t values)
{
    return "Successfully exported " + std::to_string(rows) + " rows with " + std::to_string(values) + " values.";
}

std::string conversionSucceeded(std::size_t rows, std::size_t values)
{
    return "Successfully converted " + std::to_string(rows) + " rows with " + std::to_string(values) + " values.";
}

std::string proceedQuestion(const std::string& error)
{
    // The question follows the error on a line of its own, so the error is read first.
    return error + "\nDo you want to proceed the import?";
}

std::string outputIsAnInput(const std::string& output, const std::string& input)
{
    // Output "out.xls" and input "in.zdat" give "the output file out.xls is the input file
    // in.zdat: it would be overwritten".
    return "the output file " + output + " is the input file " + input + ": it would be overwritten";
}

std::string conversionStopped(const std::string& error)
{
    // The error text is appended after a colon.
    return "the conversion was stopped after an import failed: " + error;
}
} // namespace texts
