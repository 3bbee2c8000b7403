#pragma once

#include "DpSession.h"
#include "Interfaces.h"

#include <cstdint>
#include <string>
#include <vector>

namespace movra {
namespace xml {
class ixmlstream;
}
} // namespace movra

// The converter's work without its windows: the imported data and the commands that
// fill and report it. The displays are given by the program (its windows, or standard
// error when there is none) or by a test.
//
// The work reports error texts by throwing them as std::string (see Texts.h); the
// commands catch them and hand them to showError.
//
// The members stand under the file that defines them. The structure element of a document
// is read by StructureImport.h, the rows' words placed by RowPlacement.h.
class Converter {
public:
    // --- Converter.cpp: the reports and the Import command ---

    // commandLine: the program runs one conversion from its arguments and shows no main
    // window; errors then go to message boxes rather than to the log.
    Converter(MessageLog& messages, Progress& progress, Questions& questions, bool commandLine);
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // A log line, shown in the status line too.
    void log(const std::string& text);
    // The report of an error text. Interactive: "Error: " and the text (the abort text
    // alone) in the status line and the log. Command line: a message box with the bare
    // text, and nothing at all for the abort text.
    void showError(const std::string& text);

    // The Import command once a file has been chosen: clears the log, empties the imported
    // data, imports the file with the progress display shown and reports the outcome in
    // the status line. A document the reader or a data point breaks shows "Error during
    // import" there, and the log gets its reason with the byte where the document broke.
    // Catches every failure; what was read before one stays imported.
    void importCommand(const std::string& fileName);

    // --- ZdatImport.cpp ---

    // Adds one zdat document to dpSession. Logs its start and end, moves the progress
    // display's detail bar with the position in the file and stops with errAbortedByUser
    // when Abort was pressed. Throws the error text of a file that cannot be opened, the
    // texts of importError (content after the root element other than comments and processing
    // instructions with the byte where it begins), boost::bad_lexical_cast from a data point
    // and movra::xml::failure from the reader, its message followed by the byte where the
    // broken part of the document begins. A document whose bytes run out anywhere while all of
    // them are sound (a download cut short) keeps the whole rows and data points before the cut
    // and counts as read; the log says at which byte it ended.
    void importZdatFile(const std::string& fileName);

    // --- Export.cpp: the Export command and the choice of format ---

    // The Export command once the output has been chosen: writes dpSession with the
    // progress display shown and reports the outcome in the status line. Catches every
    // failure.
    void exportCommand(const std::string& fileName);

    // Writes dpSession by the name's extension, in any case: ".xls" a workbook, ".csv" a
    // CSV file; any other throws errUnsupportedFileExtension. The output replaces the file
    // only once it is complete: an abort or a failure leaves an existing file as it was.
    // Abort pressed before, in the same showing of the progress display (an import of the
    // same Convert), throws errAbortedByUser before anything is written.
    void exportFile(const std::string& fileName);
    // Throws errUnsupportedFileExtension unless exportFile takes the name's extension.
    static void requireExportable(const std::string& fileName);

    // --- XlsExport.cpp ---

    // The workbook: a configuration sheet and sample sheets of 29,997 rows. Throws
    // errAbortedByUser when Abort was pressed, texts::unableToOpenOutputFile, and the texts of
    // the format's limits and of write failures.
    void exportXls(const std::string& fileName);

    // --- CsvExport.cpp ---

    // The table as CSV. Throws errAbortedByUser when Abort was pressed,
    // texts::unableToOpenOutputFile and errUnableToWriteOutputFile.
    void exportCsv(const std::string& fileName);

    // --- Conversion.cpp: the Convert command, from the menu or the command line ---

    // Imports the inputs in turn into dpSession and writes it all to output, with the
    // progress display shown. After an import that failed with an error text the user is
    // asked whether to go on. An output that exportFile does not take, or that is one of the
    // inputs, is refused before anything is read or written. Catches every failure and returns
    // whether the output was written; `failure` then says why not.
    bool convertFiles(const std::vector<std::string>& inputs, const std::string& output);
    // Asks whether to go on after the import that failed with error; throws when not.
    void askProceedImport(const std::string& error);
    std::string failure;

    // --- the imported data and the displays, given at construction ---

    DpSession dpSession;
    MessageLog& messages;
    Progress& progress;
    Questions& questions;
    const bool commandLine;

private:
    // Export.cpp: both bars full for a moment, then the caller reports.
    void showFinished();
    // Export.cpp: the writers' checkpoint, before every rowsBetweenChecks rows they write: the
    // detail bar moves to the rows written, the display repaints and takes a press of Abort,
    // and a pressed Abort throws errAbortedByUser.
    static constexpr int rowsBetweenChecks = 100;
    void exportCheckpoint(std::size_t rowsWritten);
};
