#include "Converter.h"
#include "ExportTexts.h"
#include "Texts.h"

#include <exception>

namespace {

// Thrown when the user chooses not to go on after a failed import: no error text, so the
// run ends as any other failure does.
struct ConversionStopped {
    std::string error;
};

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
        messages.setStatus(texts::errorCaption);
    } catch (...) {
        failure = texts::errorCaption;
        messages.setStatus(texts::errorCaption);
    }
    progress.finish();
    return written;
}
