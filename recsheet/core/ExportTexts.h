#pragma once

#include <cstddef>
#include <string>

// Error texts of the export beyond those of Texts.h.
// A write to the output failed (a full disk); followed by the system's reason.
extern const std::string errUnableToWriteOutputFile;

// Log lines, status texts, progress texts and captions of Export and Convert (misspellings
// kept: users and scripts know them as they are).
namespace texts {
extern const std::string exportCaption;
extern const std::string convertCaption;
extern const std::string buildingTable;
extern const std::string writingFile;
extern const std::string finished;
extern const std::string errorDuringExport;
extern const std::string buildingInfoSheet;
extern const std::string infoSheetDone;
extern const std::string buildingSampleSheet;
extern const std::string sampleSheetDone;
extern const std::string writingOutputFile;
extern const std::string footer;
extern const std::string saveDialogTitle;

// What a cell text belongs to when no data point owns it: the start time of the sample sheets
// and the time offsets of their rows.
extern const std::string startTimeCell;
extern const std::string timeOffsetCell;

std::string exportStarted(const std::string& fileName);
// A text longer than a cell holds, of the data point at `path` (or of startTimeCell,
// timeOffsetCell), in that row of that sheet (as the sheet numbers its rows, from 1), kept as
// its first `kept` characters of `characters`.
std::string cellTextCut(const std::string& path, const std::string& sheet, int row, std::size_t characters,
                        std::size_t kept);
// The cut texts that the log does not name one by one.
std::string moreCellTextsCut(std::size_t count, std::size_t kept);
std::string exportFinished(const std::string& fileName);
std::string exportSucceeded(std::size_t rows, std::size_t values);
std::string conversionSucceeded(std::size_t rows, std::size_t values);
std::string proceedQuestion(const std::string& error);
// The refusal of an output that is one of the inputs (by another name or a link, too).
std::string outputIsAnInput(const std::string& output, const std::string& input);
// Why a command-line conversion ended without output, for standard error.
std::string conversionStopped(const std::string& error);
} // namespace texts
