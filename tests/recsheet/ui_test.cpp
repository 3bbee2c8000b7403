/*
 * Tests the main window's menus, dialogs, import command, error reporting, abort and exit, the
 * documents-folder lookup and the progress dialog, and provides the test program's main. The
 * MainWindow fixture writes a document into a scratch directory and imports it. It answers the
 * open dialog from a zero-delay timer that fires inside the dialog's modal loop. Its question
 * object declines every yes/no question and records each message it is told. Log lines are read
 * back from the window's memo, split at line breaks with empty lines dropped.
 */
#include "tests/support/ScratchDir.h"
#include "zdat_writer.h"

#include "recsheet/ui/SpecialFolder.h"
#include "recsheet/ui/TFormMain.h"
#include "recsheet/ui/TFormProgress.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Answers no to every question and keeps each message text, so a test can see what it was told;
// the caption is dropped.
class NoQuestions : public Questions {
public:
    void tell(const std::string& text, const std::string&) override { told.push_back(text); }
    bool askYesNo(const std::string&, const std::string&) override { return false; }
    std::vector<std::string> told;
};

struct MainWindow : testing::Test {
    MainWindow() : window(progress, questions, false) {}

    QStringList logLines() const { return window.Memo1->toPlainText().split('\n', Qt::SkipEmptyParts); }
    QString status() const { return window.StatusPanel->text(); }

    // Runs the Import command; the open dialog, once it is up, is answered by `answer`.
    void import(const std::function<void(QFileDialog*)>& answer)
    {
        // Queued before the trigger, so that the answer runs in the open dialog's modal loop.
        QTimer::singleShot(0, [&] { answer(window.OpenDialog); });
        window.MenuImportData->trigger();
    }
    void importFile(const std::string& document)
    {
        // Every call writes to the same file name, so a second importFile replaces the document
        // that the first one wrote.
        const std::string file = dir / "doc.zdat";
        writeBytes(file, document);
        import([&](QFileDialog* d) {
            d->selectFile(QString::fromStdString(file));
        // Called through QDialog because QFileDialog's own accept is protected.
        static_cast<QDialog*>(d)->accept();
    });
}

ScratchDir dir;
TFormProgress progress;
NoQuestions questions;
TFormMain window;
}; // namespace

TEST_F(MainWindow, FileMenuAndDialogs)
{
    QStringList items;
    for (QAction* a : window.MenuFile->actions())
        items << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(items, (QStringList{"Import...", "Export...", "Convert...", "-", "Exit"}));
    EXPECT_EQ(window.MenuFile->title(), "&File");
    EXPECT_TRUE(window.Memo1->isReadOnly());
    EXPECT_EQ(window.Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(window.OpenDialog->nameFilters(), QStringList{"XML logfiles (*.zdat)"});
    EXPECT_EQ(window.OpenDialog->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(window.SaveDialog->nameFilters(),
              (QStringList{"Excel file (*.xls)", "Character separated values file (*.csv)"}));
    // The save dialog starts on the Excel type, the first of its filters.
    EXPECT_EQ(window.SaveDialog->defaultSuffix(), "xls");
    EXPECT_EQ(window.SaveDialog->acceptMode(), QFileDialog::AcceptSave);
}

TEST_F(MainWindow, ImportShowsTheLogAndTheCounts)
{
    // The import starts its log afresh, so this earlier line is gone and only the import's own two
    // lines remain.
    window.log("from before");
    importFile(tenRowsOfThree());
    EXPECT_EQ(status(), "Successfully imported 10 rows with 3 values.");
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("Importing data from "));
    EXPECT_TRUE(lines[1].startsWith("Susessfully imported 10 data rows from "));
    EXPECT_TRUE(window.isEnabled());
    EXPECT_FALSE(progress.isVisible());
    EXPECT_EQ(progress.windowTitle(), "Import");
}

TEST_F(MainWindow, CancelledImportChangesNothing)
{
    // The second import is cancelled, so the status, the log and the ten rows from the first
    // import must stay as they were.
    importFile(tenRowsOfThree());
    import([](QFileDialog* d) { d->reject();
});
EXPECT_EQ(status(), "Successfully imported 10 rows with 3 values.");
EXPECT_EQ(logLines().size(), 2);
EXPECT_EQ(window.converter.dpSession.rows.size(), 10u);
}

TEST_F(MainWindow, ErrorsGoToStatusAndLog)
{
    // A well-formed document without the expected content puts its message in the status line and
    // as the last log line.
    importFile("<?xml version=\"1.0\"?><MeasurementSession/>");
    EXPECT_EQ(status(), "Error: xml syntax error: MeasurementSession tag expected");
    EXPECT_EQ(logLines().last(), status());

    // A document that is not XML at all gives a short status, and the full reason appears only in
    // the log; the log again holds just this import's two lines.
    importFile("not xml at all");
    EXPECT_EQ(status(), "Error during import");
    EXPECT_EQ(logLines().size(), 2);
    EXPECT_EQ(logLines().last(), "Error during import: XML parse error: not an xml document; the broken part of the "
                                 "document begins at byte 0")
        << "the reason in the log";
}

TEST_F(MainWindow, AbortDuringImportKeepsTheRowsRead)
{
    ZdatWriter w;
    // A single column with 500 rows, so the import is still running when the queued click arrives.
    w.samples({":a"});
    for (int r = 0; r < 500; ++r)
        w.row(ZdatWriter::dtime(r), "1");
    const std::string file = dir / "long.zdat";
    writeBytes(file, w.end().document());
    import([&](QFileDialog* d) {
        d->selectFile(QString::fromStdString(file));
    static_cast<QDialog*>(d)->accept();
    // Pressed as soon as the import lets the dialog take events.
    QTimer::singleShot(0, [&] { QTest::mouseClick(progress.Button1, Qt::LeftButton); });
});
EXPECT_EQ(status(), "aborted by user");
EXPECT_EQ(logLines().last(), "aborted by user");
// The rows read before the import saw the abort stay in the session rather than being discarded.
EXPECT_EQ(window.converter.dpSession.rows.size(), 102u);
}

TEST_F(MainWindow, ExitEndsTheProgram)
{
    // Queued so that Exit is triggered from inside the application's event loop, which is started
    // below.
    QTimer::singleShot(0, [&] { window.MenuExit->trigger(); });
    QTimer::singleShot(10000, [] { QApplication::exit(1); }); // instead of hanging
    // exec returns 0 only if Exit ended the loop before the ten-second fallback could exit with 1.
    EXPECT_EQ(QApplication::exec(), 0);
}

TEST(SpecialFolder, DocumentsFolderOfTheUserWhenThereIsOne)
{
    // HOME points to an empty scratch folder and the config variable to a folder that does not
    // exist, so the lookup can find only what the test creates.
    ScratchDir home;
    ScopedEnv homeVariable("HOME", home.path().string());
    ScopedEnv configVariable("XDG_CONFIG_HOME", home / "config");
    // With no Documents folder yet, the lookup gives an empty path.
    EXPECT_EQ(getSpecialFolderPath(personalFolder), "");
    boost::filesystem::create_directory(home / "Documents");
    EXPECT_EQ(getSpecialFolderPath(personalFolder), home / "Documents");
    // An id other than personalFolder gives an empty path.
    EXPECT_EQ(getSpecialFolderPath(0x1a), "");
}

TEST(ProgressDialog, BarsFollowTheModel)
{
    TFormProgress p;
    // The overall bar runs from 0 to 1000 across all tasks: task 1 of 4 with the detail at 25 of
    // 100 gives (1 + 25/100) / 4 * 1000 = 312.5, shown as 312.
    p.setTask("Importing measurement data...", 1, 4);
    p.setDetail("/data/a.zdat", 25, 100);
    EXPECT_EQ(p.ProgressBar1->maximum(), 1000);
    EXPECT_EQ(p.ProgressBar1->value(), 312);
    EXPECT_EQ(p.ProgressBar2->value(), 25);
    EXPECT_EQ(p.Label1->text(), "Importing measurement data...");
    EXPECT_EQ(p.Label2->text(), "/data/a.zdat");

    p.setDetailPosition(10, 0); // indeterminate
    EXPECT_EQ(p.ProgressBar2->minimum(), 0);
    EXPECT_EQ(p.ProgressBar2->maximum(), 0);
    // Byte positions of a file beyond what an int holds.
    const std::int64_t large = std::int64_t(6) << 30;
    // Positions beyond an int are scaled into the detail bar's range: half of 6 GiB shows as half
    // its maximum, and the overall bar reaches (1 + 0.5) / 4 * 1000 = 375.
    p.setDetail("big", large / 2, large);
    EXPECT_EQ(p.ProgressBar2->value(), p.ProgressBar2->maximum() / 2);
    EXPECT_EQ(p.ProgressBar1->value(), 375);
}

TEST(ProgressDialog, LongTextsAreElided)
{
    TFormProgress p;
    p.start("Import"); // the lines take their width when the dialog is laid out
    const QString path = "/very/long/folder/name/that/does/not/fit/into/the/detail/line/of/the/dialog/at/all/"
                         "a-recording-from-the-server.zdat";
    p.setDetail(path.toStdString(), 0, 1);
    // 200 characters are more than the task line can show, so the line is cut at its end.
    p.setTask(std::string(200, 'x'), 0, 1);
    // The folders are shortened; the file's own name stays whole.
    EXPECT_TRUE(p.Label2->shownText().startsWith("/very/"));
    // The ellipsis sits between the shortened folders and the whole file name.
    EXPECT_TRUE(p.Label2->shownText().endsWith(QString(QChar(0x2026)) + "/a-recording-from-the-server.zdat"));
    EXPECT_TRUE(p.Label1->shownText().endsWith(QChar(0x2026)));
    p.finish();
}

TEST(ProgressDialog, AbortAndEscapeSetTheFlagAndShowingClearsIt)
{
    TFormProgress p;
    p.start("Import");
    EXPECT_FALSE(p.aborted());
    QTest::mouseClick(p.Button1, Qt::LeftButton);
    EXPECT_TRUE(p.aborted());

    p.finish();
    p.start("Import");
    EXPECT_FALSE(p.aborted()) << "showing again clears a pending Abort";
    QTest::keyClick(&p, Qt::Key_Escape);
    EXPECT_TRUE(p.aborted());
    EXPECT_TRUE(p.isVisible()) << "Escape presses Abort, it does not close the dialog";
    p.finish();
}

} // namespace

int main(int argc, char** argv)
{
    // ctest gives the tests the offscreen platform; listing them for ctest runs without it.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The widgets that every test builds need a QApplication, so it is created before the tests
    // run; it also removes Qt's own options from argv before gtest reads the rest.
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
