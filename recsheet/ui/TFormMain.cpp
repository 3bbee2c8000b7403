#include "TFormMain.h"

#include "QtText.h"
#include "recsheet/core/CommandLine.h"
#include "recsheet/core/ExportTexts.h"
#include "SpecialFolder.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>

namespace {

constexpr QSize designedSize(635, 248);
const char* const openFilter = "XML logfiles (*.zdat)";
const QStringList saveFilters{"Excel file (*.xls)", "Character separated values file (*.csv)"};
const char* const defaultOutputSuffix = "xls";
const char* const csvSuffix = "csv";

// The name box of Qt's own file dialog.
QLineEdit* fileNameBox(QFileDialog* dialog)
{
    return dialog->findChild<QLineEdit*>("fileNameEdit");
}

// The extension that a file type of the save dialog stands for.
QString suffixOfType(const QString& filter)
{
    return filter == saveFilters.first() ? defaultOutputSuffix : csvSuffix;
}

// The chosen file, or nothing when the dialog was cancelled.
std::optional<std::string> runSaveDialog(QFileDialog* dialog)
{
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    return fileNameBytes(dialog->selectedFiles().first());
}

} // namespace

TFormMain::TFormMain(Progress& progress, Questions& questions, bool commandLine, QWidget* parent)
    : QMainWindow(parent), converter(*this, progress, questions, commandLine)
{
    setWindowTitle("FormMain");
    // Never larger than the screen: on a small screen, or one whose windows are scaled up, the
    // window's right part and the end of its status line would lie beyond the screen's edge.
    resize(designedSize.boundedTo(screen()->availableGeometry().size()));

    MenuFile = menuBar()->addMenu("&File");
    MenuImportData = MenuFile->addAction("Import...", this, &TFormMain::MenuImportDataClick);
    MenuExport = MenuFile->addAction("Export...", this, &TFormMain::MenuExportClick);
    MenuConvert = MenuFile->addAction("Convert...", this, &TFormMain::MenuConvertClick);
    N1 = MenuFile->addSeparator();
    MenuExit = MenuFile->addAction("Exit", this, &TFormMain::MenuExitClick);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    setCentralWidget(Memo1);
    // A message too long for the line keeps the name of the file that it names and its words whole.
    StatusPanel = new ElidedLabel(ElidedLabel::Ellipsis::Message, this);
    statusBar()->addWidget(StatusPanel, 1);

    OpenDialog = new FileDialog(this);
    OpenDialog->setFileMode(QFileDialog::ExistingFiles);
    OpenDialog->setNameFilter(openFilter);
    SaveDialog = new FileDialog(this);
    SaveDialog->setWrittenSuffixes({defaultOutputSuffix, csvSuffix});
    SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog->setNameFilters(saveFilters);
    SaveDialog->setDefaultSuffix(defaultOutputSuffix);
    connect(SaveDialog, &QFileDialog::filterSelected, this, &TFormMain::SaveDialogTypeChange);
}

void TFormMain::log(const std::string& line)
{
    Memo1->appendPlainText(toQt(line));
    setStatus(line);
}

void TFormMain::setStatus(const std::string& text)
{
    StatusPanel->setText(toQt(text));
}

void TFormMain::clearLog()
{
    Memo1->clear();
}

// Only the first of several chosen files is imported; Convert takes them all.
void TFormMain::MenuImportDataClick()
{
    if (OpenDialog->exec() != QDialog::Accepted || OpenDialog->selectedFiles().isEmpty())
        return;
    setEnabled(false);
    converter.importCommand(fileNameBytes(OpenDialog->selectedFiles().first()));
    setEnabled(true);
}

void TFormMain::MenuExitClick()
{
    QApplication::quit();
}

// A command disables the window while it runs, and a disabled window takes no input, the close
// button of its title bar included. The window system's close still arrives when the command
// lets events through at its checkpoints; taken, it would hide the window while the command goes
// on, and with the progress dialog still up the program would not see its last window go: it
// would run on with no window at all.
void TFormMain::closeEvent(QCloseEvent* event)
{
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TFormMain::MenuExportClick()
{
    const std::optional<std::string> output = runSaveDialog(SaveDialog);
    if (!output)
        return;
    setEnabled(false);
    converter.exportCommand(*output);
    setEnabled(true);
}

// All chosen files are imported, into data emptied first, and written to one output.
void TFormMain::MenuConvertClick()
{
    if (OpenDialog->exec() != QDialog::Accepted || OpenDialog->selectedFiles().isEmpty())
        return;
    std::vector<std::string> inputs;
    for (const QString& file : OpenDialog->selectedFiles())
        inputs.push_back(fileNameBytes(file));
    const std::optional<std::string> output = runSaveDialog(SaveDialog);
    if (!output)
        return;
    setEnabled(false);
    clearLog();
    converter.dpSession = DpSession();
    converter.convertFiles(inputs, *output);
    setEnabled(true);
}

void TFormMain::SaveDialogTypeChange(const QString& filter)
{
    // The chosen type gives the extension of a name typed without one of the written types,
    // whatever the box held when the type changed.
    const QString suffix = suffixOfType(filter);
    SaveDialog->setDefaultSuffix(suffix);
    QLineEdit* box = fileNameBox(SaveDialog);
    const QString name = SaveDialog->takeNameAtTypeChange().value_or(box != nullptr ? box->text() : QString());
    if (box == nullptr || name.isEmpty())
        return;
    // Only a written type's extension is replaced: in "run.2026-12-14" the dot is part of the name.
    const QString suffixNow = QFileInfo(name).suffix();
    const QString base = SaveDialog->hasWrittenSuffix(name) ? name.left(name.size() - suffixNow.size() - 1) : name;
    const QString renamed = base + "." + suffix;
    if (renamed != box->text())
        box->setText(renamed);
}

std::optional<std::string> TFormMain::chooseOutput(const std::string& input)
{
    // Without a documents folder, the home folder.
    std::string folder = getSpecialFolderPath(personalFolder);
    if (folder.empty())
        folder = fileNameBytes(QDir::homePath());
    SaveDialog->setWindowTitle(toQt(texts::saveDialogTitle));
    SaveDialog->setDirectory(toQt(folder));
    SaveDialog->selectFile(toQt(proposedOutputName(input, folder)));
    return runSaveDialog(SaveDialog);
}
