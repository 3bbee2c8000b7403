/*
 * Drives the main window's Export and Convert commands from start to finish and checks how the
 * save dialog's file type rewrites a typed name. Each dialog is answered by a zero-delay timer
 * that is queued before the menu action is triggered. The timer fires inside the dialog's own
 * modal loop, so the status text can be checked as soon as the action returns. Each test builds
 * its window over a scratch directory, a progress dialog and a question object that says yes to
 * everything. The window is declared last because it is built from the other two members.
 */
#include "tests/support/ScratchDir.h"
#include "zdat_writer.h"

#include "recsheet/ui/TFormMain.h"
#include "recsheet/ui/TFormProgress.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Says yes to every question and drops every message, so no question waits for a user.
class AnswerYes : public Questions {
public:
    void tell(const std::string&, const std::string&) override {}
    bool askYesNo(const std::string&, const std::string&) override { return true; }
};

struct ExportWindow : testing::Test {
    ExportWindow() : window(progress, questions, false) {}

    std::string status() const { return window.StatusPanel->text().toStdString(); }

    // Answers the dialog as soon as it is up.
    static void answer(QFileDialog* dialog, const std::function<void(QFileDialog*)>& how)
    {
        // A zero-delay timer fires only once an event loop runs, and the first loop to run is the
        // modal loop of the dialog the test triggers next.
        QTimer::singleShot(0, [=] { how(dialog); });
    }
    static std::function<void(QFileDialog*)> choose(const QStringList& files)
    {
        // More than one name goes in quoted and space-separated, the form the file dialog reads as
        // a multi-selection; a single name stays bare.
        return [=](QFileDialog* d) {
            QStringList quoted;
            for (const QString& f : files)
                quoted << "\"" + f + "\"";
            // The name goes into the dialog's name box, as a user would type it.
            d->findChild<QLineEdit*>("fileNameEdit")->setText(files.size() == 1 ? files.first() : quoted.join(' '));
            // QFileDialog's accept is protected, so it is called through the public QDialog base;
            // the virtual call still reaches the file dialog's own accept.
            static_cast<QDialog*>(d)->accept();
        };
    }
    QString fileWith(const std::string& name, const std::string& document)
    {
        writeBytes(dir / name, document);
        return QString::fromStdString(dir / name);
    }

    ScratchDir dir;
    TFormProgress progress;
    AnswerYes questions;
    TFormMain window;
};

TEST_F(ExportWindow, ExportWritesWhatWasImported)
{
    const QString input = fileWith("a.zdat", tenRowsOfThree());
    answer(window.OpenDialog, choose({input}));
    window.MenuImportData->trigger();

    answer(window.SaveDialog, [](QFileDialog* d) { d->reject(); });
    window.MenuExport->trigger();
    EXPECT_EQ(status(), "Successfully imported 10 rows with 3 values.") << "cancelled: nothing happens";

    answer(window.SaveDialog, choose({QString::fromStdString(dir / "out.csv")}));
    window.MenuExport->trigger();
    EXPECT_EQ(status(), "Successfully exported 10 rows with 3 values.");
    EXPECT_TRUE(boost::filesystem::exists(dir / "out.csv"));
    EXPECT_EQ(progress.windowTitle(), "Export");
    // Once the export ends, the progress dialog is hidden again and the main window is enabled.
    EXPECT_FALSE(progress.isVisible());
    EXPECT_TRUE(window.isEnabled());
}

TEST_F(ExportWindow, ConvertImportsEveryChosenFileIntoOneOutput)
{
    const QString a = fileWith("a.zdat", tenRowsOfThree());
    const QString b = fileWith("b.zdat", tenRowsOfThree());
    window.log("from before");
    // The save dialog opens only after the open dialog has closed, so its answer is queued from
    // inside the open dialog's answer and fires in the save dialog's loop.
    answer(window.OpenDialog, [&](QFileDialog* d) {
        choose({a, b})(d);
        answer(window.SaveDialog, choose({QString::fromStdString(dir / "both.xls")}));
    });
    window.MenuConvert->trigger();
    // Two files of ten rows with three values each add up to 20 rows and 6 values in the one
    // output.
    EXPECT_EQ(status(), "Successfully converted 20 rows with 6 values.");
    EXPECT_TRUE(boost::filesystem::exists(dir / "both.xls"));
    EXPECT_FALSE(window.Memo1->toPlainText().contains("from before")) << "the log starts afresh";
    EXPECT_EQ(progress.windowTitle(), "Convert");
}

TEST_F(ExportWindow, ChangingTheTypeChangesTheExtensionOfTheName)
{
    QLineEdit* box = window.SaveDialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(box, nullptr);
    const QString excel = "Excel file (*.xls)";
    const QString csv = "Character separated values file (*.csv)";
    // A .xls or .csv ending is replaced whatever its case, any other ending is kept and the new
    // one appended after it, and an empty name stays empty.
    struct {
        QString name, type;
        QString renamed, suffix; // the name in the box after the change, and for a name typed without one
    } cases[] = {
        {"report.xls", csv, "report.csv", "csv"},
        {"report", csv, "report.csv", "csv"},
        {"report.csv", excel, "report.xls", "xls"},
        {"REPORT.XLS", csv, "REPORT.csv", "csv"},
        {"run.2026-12-14", csv, "run.2026-12-14.csv", "csv"},
        {"out.txt", excel, "out.txt.xls", "xls"},
        {"", csv, "", "csv"},
        {"", excel, "", "xls"},
    };
    for (const auto& c : cases) {
        box->setText(c.name);
        window.SaveDialogTypeChange(c.type);
        EXPECT_EQ(box->text(), c.renamed) << c.name.toStdString();
        // The default suffix follows the chosen type even when the box is empty, so a name typed
        // later without an ending still gets one.
        EXPECT_EQ(window.SaveDialog->defaultSuffix(), c.suffix) << c.name.toStdString();
    }
}

} // namespace
