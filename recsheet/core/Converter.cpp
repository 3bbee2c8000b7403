/*
 * Sets up the converter, routes error texts and runs the Import command. On the command line,
 * showError sends error texts to message boxes. Interactively, it sends them to the status line
 * and the log. The Import command resets the log and the session, then imports one file under the
 * progress display. It catches every failure and reports it.
 */
#include "Converter.h"

#include "Texts.h"

#include <exception>

Converter::Converter(MessageLog& messages, Progress& progress, Questions& questions, bool commandLine)
    : messages(messages), progress(progress), questions(questions), commandLine(commandLine)
{}

void Converter::log(const std::string& text)
{
    messages.log(text);
}

void Converter::showError(const std::string& text)
{
    const bool aborted = text == errAbortedByUser;
    if (commandLine) {
        if (!aborted)
            questions.tell(text, texts::errorCaption);
        return;
    }
    const std::string shown = aborted ? text : texts::errorPrefix + text;
    messages.setStatus(shown);
    log(shown);
}

void Converter::importCommand(const std::string& fileName)
{
    messages.clearLog();
    // Assigning a fresh session drops all rows, descriptions and arena texts together.
    dpSession = DpSession();
    progress.start(texts::importCaption);
    // One step for the single file; importZdatFile moves the detail bar within it.
    progress.setTask(texts::importTask, 0, 1);
    progress.processEvents();
    try {
        importZdatFile(fileName);
        messages.setStatus(texts::importSucceeded(dpSession.rows.size(), dpSession.valueCount.size()));
    } catch (const std::string& error) {
        showError(error);
    } catch (const std::exception& e) {
        // The reason and the byte where the document broke go to the log; the status line
        // keeps its short text.
        log(texts::errorDuringImportBecause(e.what()));
        messages.setStatus(texts::errorDuringImport);
    } catch (...) {
        messages.setStatus(texts::errorDuringImport);
    }
    // Every catch falls through to this line, so the display is closed after any outcome.
    progress.finish();
}
