#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Error texts. The converter throws copies of them as std::string and compares caught
// texts with them; `showError` shows errAbortedByUser without the "Error: " prefix.
extern const std::string errAbortedByUser;
extern const std::string errUnsupportedFileExtension;

// Texts that the zdat import throws when a document breaks its shape (misspellings and
// all: users and scripts know them as they are).
namespace importError {
extern const std::string notAnXmlFile;
extern const std::string rootExpected;
extern const std::string measurementEndExpected;
extern const std::string summaryEndExpected;
extern const std::string valueEndExpected;
extern const std::string rowEndExpected;
extern const std::string unexpectedNodeInSamples;
extern const std::string unexpectedTagInZdat; // followed by the element's name
extern const std::string unexpectedNodeInZdat;
extern const std::string unexpectedNodeInFolder;
extern const std::string dataEndExpected;
extern const std::string pathsTooLong;
extern const std::string contentAfterRoot; // followed by where it begins
// A data point whose element count no item of a device can have; `most` is what its type's
// items can have.
std::string elementCountBeyondItem(const std::string& path, int count, unsigned most);
} // namespace importError

// Log lines, status texts and captions of the converter's commands.
namespace texts {
extern const std::string errorPrefix;
extern const std::string errorDuringImport;
extern const std::string errorCaption; // caption of message boxes, "Error during conversion"
extern const std::string importCaption;
extern const std::string importTask;

std::string importingData(const std::string& fileName);
std::string unableToOpenInputFile(const std::string& fileName, const std::string& reason);
std::string unableToOpenOutputFile(const std::string& fileName, const std::string& reason);
std::string importedRows(int rowCount, const std::string& fileName);
// The log line of an import that failed for a reason that is no error text of its own.
std::string errorDuringImportBecause(const std::string& reason);
std::string importSucceeded(std::size_t rows, std::size_t values);
std::string extraValuesDropped(const std::string& dtime);
// A recorded column whose path the recording's structure does not describe.
std::string noDescription(const std::string& path);
// Rows whose values could not be told apart: kept up to their first text column.
std::string rowsLeftEmpty(int rows, const std::string& firstDtime);
std::string documentEndsEarly(std::int64_t offset, int wholeRows);
// Follows the reader's message on a broken document, and the importer's on content after it.
std::string brokenAt(std::int64_t offset);
} // namespace texts
