#include "Converter.h"
#include "ExportTexts.h"
#include "Texts.h"

#include <exception>

namespace {

const std::string xlsExtension = ".xls";
const std::string csvExtension = ".csv";
constexpr int finishedPause = 1200; // ms in which the user sees both bars full

// The part of the name from its last "." on, when that "." stands in the last component of
// the name (behind every "/", and every "\" and ":" of a Windows name); lower-cased.
std::string extensionOf(const std::string& fileName)
{
    const std::size_t dot = fileName.rfind('.');
    const std::size_t folder = fileName.find_last_of("/\\:");
    if (dot == std::string::npos || (folder != std::string::npos && folder > dot))
        return "";
    std::string extension = fileName.substr(dot);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

} // namespace

void Converter::requireExportable(const std::string& fileName)
{
    const std::string extension = extensionOf(fileName);
    if (extension != xlsExtension && extension != csvExtension)
        throw errUnsupportedFileExtension;
}

void Converter::exportFile(const std::string& fileName)
{
    requireExportable(fileName);
    // An import of this run that was aborted and then passed over still ends the run here: the
    // writers look at Abort only every so many rows, and a short table would be written.
    if (progress.aborted())
        throw errAbortedByUser;
    if (extensionOf(fileName) == xlsExtension)
        exportXls(fileName);
    else
        exportCsv(fileName);
}

void Converter::exportCheckpoint(std::size_t rowsWritten)
{
    progress.setDetailPosition(static_cast<std::int64_t>(rowsWritten), -1);
    progress.processEvents();
    if (progress.aborted())
        throw errAbortedByUser;
}

void Converter::showFinished()
{
    progress.setTask(texts::finished, 0, 1);
    progress.setDetailPosition(1, 1);
    progress.processEvents();
    progress.pause(finishedPause);
}

void Converter::exportCommand(const std::string& fileName)
{
    progress.start(texts::exportCaption);
    progress.setTask(texts::buildingTable, 0, 2);
    progress.setDetail("", 0, 1);
    progress.processEvents();
    try {
        exportFile(fileName);
        showFinished();
        messages.setStatus(texts::exportSucceeded(dpSession.rows.size(), dpSession.valueCount.size()));
    } catch (const std::string& error) {
        showError(error);
    } catch (...) {
        messages.setStatus(texts::errorDuringExport);
    }
    progress.finish();
}
