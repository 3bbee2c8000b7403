#include "Converter.h"
#include "ExportTexts.h"
#include "Texts.h"

#include <exception>
#include <filesystem>
#include <system_error>

namespace {

// Thrown when the user chooses not to go on after a failed import: no error text, so the
// run ends as any other failure does.
struct ConversionStopped {
    std::string error;
};

// Whether the two names stand for one file: compared by the file itself (device and inode),
// so another path to it or a link counts too. A name that does not exist is no file of the
// other.
bool sameFile(const std::string& a, const std::string& b)
{
    std::error_code error;
    return std::filesystem::exists(a, error) && std::filesystem::exists(b, error) &&
           std::filesystem::equivalent(a, b, error);
}

// The output would replace an input that is still to be read, or that was read already.
void refuseInputAsOutput(const std::vector<std::string>& inputs, const std::string& output)
{
    for (const std::string& input : inputs)
        if (sameFile(input, output))
            throw texts::outputIsAnInput(output, input);
}

} // namespace

void Converter::askProceedImport(const std::string& error)
{
    if (!questions.askYesNo(texts::proceedQuestion(error), texts::errorCaption))
        throw ConversionStopped{error};
}

bool Converter::convertFiles(const std::vector<std::string>& inputs, const std::string& output)
{
    const int files = static_cast<int>(inputs.size());
    failure.clear();
    progress.start(texts::convertCaption);
    progress.setTask(texts::importTask, 0, files + 2);
    progress.processEvents();
    bool written = false;
    try {
        requireExportable(output);
        refuseInputAsOutput(inputs, output);
        for (int i = 0; i < files; ++i) {
            if (i > 0)
                progress.nextStep(texts::importTask);
            try {
                importZdatFile(inputs[static_cast<std::size_t>(i)]);
            } catch (const std::string& error) {
                askProceedImport(error);
            }
        }
        progress.nextStep(texts::buildingTable);
        progress.setDetail("", 0, 1);
        progress.processEvents();
        exportFile(output);
        showFinished();
        messages.setStatus(texts::conversionSucceeded(dpSession.rows.size(), dpSession.valueCount.size()));
        written = true;
    } catch (const std::string& error) {
        failure = error;
        showError(error);
    } catch (const ConversionStopped& stopped) {
        failure = texts::conversionStopped(stopped.error);
        messages.setStatus(texts::errorCaption);
    } catch (const std::exception& e) {
        failure = texts::errorCaption + ": " + e.what();
        // The window's log holds the reason that the command line prints.
        if (!commandLine)
            log(failure);
        messages.setStatus(texts::errorCaption);
    } catch (...) {
        failure = texts::errorCaption;
        messages.setStatus(texts::errorCaption);
    }
    progress.finish();
    return written;
}
