#include "TFormMain.h"

#include "QtText.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>

namespace {

const char* const openFilter = "XML logfiles (*.zdat)";
const QStringList saveFilters{"Excel file (*.xls)", "Character separated values file (*.csv)"};
const char* const defaultOutputSuffix = "xls";

// Qt's own dialogs, so that they look and behave the same on every desktop (and can be
// driven without one).
QFileDialog* newFileDialog(QWidget* parent)
{
    auto* dialog = new QFileDialog(parent);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    return dialog;
}

}  // namespace

TFormMain::TFormMain(Progress& progress, Questions& questions, bool commandLine, QWidget* parent)
    : QMainWindow(parent), converter(*this, progress, questions, commandLine)
{
    setWindowTitle("FormMain");
    resize(635, 248);

    MenuFile = menuBar()->addMenu("&File");
    MenuImportData = MenuFile->addAction("Import...", this, &TFormMain::MenuImportDataClick);
    // Export and Convert are enabled by the export side when it connects them.
    MenuExport = MenuFile->addAction("Export...");
    MenuExport->setEnabled(false);
    MenuConvert = MenuFile->addAction("Convert...");
    MenuConvert->setEnabled(false);
    N1 = MenuFile->addSeparator();
    MenuExit = MenuFile->addAction("Exit", this, &TFormMain::MenuExitClick);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    setCentralWidget(Memo1);
    StatusPanel = new QLabel(this);
    statusBar()->addWidget(StatusPanel, 1);

    OpenDialog = newFileDialog(this);
    OpenDialog->setFileMode(QFileDialog::ExistingFiles);
    OpenDialog->setNameFilter(openFilter);
    SaveDialog = newFileDialog(this);
    SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog->setNameFilters(saveFilters);
    SaveDialog->setDefaultSuffix(defaultOutputSuffix);
}

void TFormMain::log(const std::string& line)
{
    Memo1->appendPlainText(toQt(line));
    setStatus(line);
}

void TFormMain::setStatus(const std::string& text) { StatusPanel->setText(toQt(text)); }

void TFormMain::clearLog() { Memo1->clear(); }

// Only the first of several chosen files is imported; Convert takes them all.
void TFormMain::MenuImportDataClick()
{
    if (OpenDialog->exec() != QDialog::Accepted || OpenDialog->selectedFiles().isEmpty())
        return;
    setEnabled(false);
    converter.importCommand(fileNameBytes(OpenDialog->selectedFiles().first()));
    setEnabled(true);
}

void TFormMain::MenuExitClick() { QApplication::quit(); }
