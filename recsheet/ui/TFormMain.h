#pragma once

#include "ElidedLabel.h"
#include "FileDialog.h"
#include "recsheet/core/Converter.h"
#include "recsheet/core/Interfaces.h"

#include <QMainWindow>

#include <optional>
#include <string>

class QAction;
class QMenu;
class QPlainTextEdit;

// The main window: the File menu, the read-only log and the status line, and the open and
// save dialogs of the commands. It is the converter's log; the commands' work is the
// Converter's.
class TFormMain : public QMainWindow, public MessageLog {
    Q_OBJECT
public:
    // progress and questions outlive the window. commandLine: see Converter.
    TFormMain(Progress& progress, Questions& questions, bool commandLine, QWidget* parent = nullptr);

    void log(const std::string& line) override;
    void setStatus(const std::string& text) override;
    void clearLog() override;

    Converter converter;

    QMenu* MenuFile;
    QAction* MenuImportData;
    QAction* MenuExport;
    QAction* MenuConvert;
    QAction* N1;
    QAction* MenuExit;
    QPlainTextEdit* Memo1;    // the log
    ElidedLabel* StatusPanel; // panel 0 of the status bar
    FileDialog* OpenDialog;
    FileDialog* SaveDialog;

    // The command line's save dialog for a single input: the proposed output in the user's
    // documents folder; nothing when the user cancels.
    std::optional<std::string> chooseOutput(const std::string& input);

public slots:
    void MenuImportDataClick();
    void MenuExportClick();
    void MenuConvertClick();
    void MenuExitClick();
    // Keeps the extension of the name in the save dialog in line with the chosen type.
    void SaveDialogTypeChange(const QString& filter);

protected:
    // Refused while a command runs.
    void closeEvent(QCloseEvent* event) override;
};
