// The converter's windows on a real X server, on Qt's xcb platform: the desktop's own font,
// real dialogs and popups, driven with the mouse and the keyboard as a user drives them. The
// program runs under with-x-server, which gives it an X server of its own.
#include "signal_support.h"
#include "tests/support/ScratchDir.h"
#include "zdat_writer.h"

#include "recsheet/ui/ElidedLabel.h"
#include "recsheet/ui/TFormMain.h"
#include "recsheet/ui/TFormProgress.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <utility>
#include <vector>

namespace {

// What ctest takes for a skipped test.
constexpr int skippedStatus = 77;
// How often a test looks whether a dialog has come up.
constexpr int pollMs = 10;
// A safety net for a dialog that a test failed to answer; never reached when all goes well.
constexpr int answerLimitMs = 60000;
// How long a test's event loop may run before the program is taken to go on running for good.
constexpr int endLimitMs = 20000;
// What the loop returns then.
constexpr int stillRunning = 99;

const QString excelType = "Excel file (*.xls)";
const QString csvType = "Character separated values file (*.csv)";

class AnswerNo : public Questions {
public:
    void tell(const std::string&, const std::string&) override {}
    bool askYesNo(const std::string&, const std::string&) override { return yes; }
    bool yes = false; // the answer to every question
};

QLineEdit* nameBox(QFileDialog* dialog)
{
    return dialog->findChild<QLineEdit*>("fileNameEdit");
}

// Runs `answer` once `dialog` is up on the screen, from inside the dialog's own loop.
void whenShown(QFileDialog* dialog, const std::function<void(QFileDialog*)>& answer)
{
    auto* poll = new QTimer(dialog);
    poll->setInterval(pollMs);
    QObject::connect(poll, &QTimer::timeout, dialog, [=] {
        if (!dialog->isVisible())
            return;
        poll->deleteLater();
        poll->stop();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        // Keys reach the name box as they reach a user's: with the dialog active and the box
        // focused. A box without the focus takes the name of a file that the dialog selects for
        // a name being typed, which then goes on behind it.
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog, answerLimitMs));
        answer(dialog);
    });
    poll->start();
    QPointer<QFileDialog> guard(dialog);
    QTimer::singleShot(answerLimitMs, dialog, [=] {
        if (guard && guard->isVisible()) {
            ADD_FAILURE() << "a dialog was left unanswered";
            guard->reject();
        }
    });
}

// Empties the name box the way a user does: all of it selected, then deleted.
void clearName(QFileDialog* dialog)
{
    QTest::keyClick(nameBox(dialog), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(nameBox(dialog), Qt::Key_Backspace);
}

// Types `text` into the name box with the box's completer taken off. The completer follows the
// folder as the dialog lists it in the background; when it catches up in the middle of the
// typing, it replaces what was typed so far with a completion of it, which a user would see and
// type again, but which would leave the test with a wrong name.
void typeName(QFileDialog* dialog, const QString& text)
{
    nameBox(dialog)->setCompleter(nullptr);
    QTest::keyClicks(nameBox(dialog), text);
}

// Opens the dialog's type list with the mouse and picks `type` in it with the keyboard.
void chooseType(QFileDialog* dialog, const QString& type)
{
    auto* combo = dialog->findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(combo, nullptr);
    QTest::mouseClick(combo, Qt::LeftButton);
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    const int wanted = combo->findText(type);
    ASSERT_GE(wanted, 0) << type.toStdString();
    while (list->currentIndex().row() < wanted)
        QTest::keyClick(list, Qt::Key_Down);
    while (list->currentIndex().row() > wanted)
        QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(combo->currentText(), type);
}

void acceptName(QFileDialog* dialog)
{
    QTest::keyClick(nameBox(dialog), Qt::Key_Return);
}

// Asks `window` to close the way the window manager does when the user presses the close button
// in its title bar: the WM_DELETE_WINDOW message of the window-manager protocols, sent through
// the X server from a connection of its own.
void closeFromTitleBar(QWidget& window)
{
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> x(xcb_connect(nullptr, nullptr),
                                                                           xcb_disconnect);
    ASSERT_EQ(xcb_connection_has_error(x.get()), 0);
    const auto atom = [&](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            x.get(), xcb_intern_atom(x.get(), 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    };
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window.winId());
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_generic_error_t* error =
        xcb_request_check(x.get(), xcb_send_event_checked(x.get(), 0, message.window, XCB_EVENT_MASK_NO_EVENT,
                                                          reinterpret_cast<const char*>(&message)));
    EXPECT_EQ(error, nullptr) << "the X server refused the message";
    std::free(error);
}

// Counts the close events that reach a widget.
class CloseCounter : public QObject {
public:
    explicit CloseCounter(QWidget& widget) { widget.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        closes += event->type() == QEvent::Close ? 1 : 0;
        return false;
    }
    int closes = 0;
};

// Closes `window` from its title bar and waits until the window has handled the close.
void closeAndWait(QWidget& window)
{
    const CloseCounter counter(window);
    closeFromTitleBar(window);
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.closes > 0; }, answerLimitMs)) << "no close arrived";
}

// Runs the event loop as the program runs it once its main window is shown, and closes the
// window from its title bar when the loop runs, if it is still on the screen. What the loop
// returned, or stillRunning when it went on running.
int closeInEventLoop(QWidget& window)
{
    QTimer close;
    close.setSingleShot(true);
    QObject::connect(&close, &QTimer::timeout, [&] {
        if (window.isVisible())
            closeFromTitleBar(window);
    });
    QTimer safetyNet;
    safetyNet.setSingleShot(true);
    QObject::connect(&safetyNet, &QTimer::timeout, [] { QApplication::exit(stillRunning); });
    close.start(0);
    safetyNet.start(endLimitMs);
    return QApplication::exec();
}

// Runs `action` at the first checkpoint of the work after `dialog` has been shown.
class OnFirstShow : public QObject {
public:
    OnFirstShow(QWidget& dialog, std::function<void()> action) : action(std::move(action))
    {
        dialog.installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !shown) {
            shown = true;
            // A zero timer runs in the next pass of the events, which the work makes at its checkpoints.
            QTimer::singleShot(0, this, [this] {
                action();
                done = true;
            });
        }
        return false;
    }
    bool shown = false;
    bool done = false;

private:
    std::function<void()> action;
};

// A recording of `rows` rows of one value.
std::string rowsOfOneValue(int rows)
{
    ZdatWriter recording;
    recording.samples({":a"});
    for (int r = 0; r < rows; ++r)
        recording.row(ZdatWriter::dtime(r), "1");
    return recording.end().document();
}

// The main window shown on the screen, its dialogs opening in a folder of its own.
struct DesktopWindow {
    DesktopWindow() : window(progress, questions, false)
    {
        window.OpenDialog->setDirectory(QString::fromStdString(dir.path().string()));
        window.SaveDialog->setDirectory(QString::fromStdString(dir.path().string()));
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    std::string status() const { return window.StatusPanel->text().toStdString(); }
    bool written(const std::string& name) const { return boost::filesystem::exists(dir / name); }

    // Opens the File menu with the mouse and clicks the entry; the command runs to its end,
    // answering its dialogs through whenShown.
    void pick(QAction* entry)
    {
        QMenuBar* bar = window.menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(window.MenuFile->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.MenuFile));
        QTest::mouseClick(window.MenuFile, Qt::LeftButton, {}, window.MenuFile->actionGeometry(entry).center());
    }

    // The Export command, its save dialog answered by `answer`.
    void exportWith(const std::function<void(QFileDialog*)>& answer)
    {
        whenShown(window.SaveDialog, answer);
        pick(window.MenuExport);
    }

    ScratchDir dir;
    TFormProgress progress;
    AnswerNo questions;
    TFormMain window;
};

// One action in the save dialog.
struct Step {
    enum { Clear, Type, Choose } what;
    QString text;
};

struct TypeCase {
    const char* name;
    std::vector<std::vector<Step>> exports; // one save dialog each, on one window
    std::vector<std::string> files;         // what each export wrote
};

TEST(Desktop, TheChosenTypeDecidesTheExtensionOfATypedName)
{
    const TypeCase cases[] = {
        {"the CSV type chosen with an empty name, on a fresh start",
         {{{Step::Choose, csvType}, {Step::Type, "fresh"}}},
         {"fresh.csv"}},
        {"after a CSV export, the name cleared and the Excel type chosen",
         {{{Step::Choose, csvType}, {Step::Type, "first"}},
          {{Step::Clear, ""}, {Step::Choose, excelType}, {Step::Type, "trip"}}},
         {"first.csv", "trip.xls"}},
        {"a name typed, then the CSV type chosen", {{{Step::Type, "report"}, {Step::Choose, csvType}}}, {"report.csv"}},
        {"a name with the Excel extension, then the CSV type chosen",
         {{{Step::Type, "data.xls"}, {Step::Choose, csvType}}},
         {"data.csv"}},
        // A dot in a name is no type unless what follows it is one of the written types.
        {"a name with a dot, the CSV type chosen",
         {{{Step::Choose, csvType}, {Step::Type, "run.2026-12-14"}}},
         {"run.2026-12-14.csv"}},
        {"a name with a dot, then the CSV type chosen",
         {{{Step::Type, "run.2026-12-14"}, {Step::Choose, csvType}}},
         {"run.2026-12-14.csv"}},
        {"a name with a dot, the Excel type as it stands", {{{Step::Type, "run.2026-12-14"}}}, {"run.2026-12-14.xls"}},
        {"a name with another type's extension", {{{Step::Type, "out.txt"}}}, {"out.txt.xls"}},
        {"a written type's extension in upper case", {{{Step::Type, "DATA.CSV"}}}, {"DATA.CSV"}},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopWindow fresh; // every case starts with a new window
        for (std::size_t e = 0; e < c.exports.size(); ++e) {
            fresh.exportWith([&](QFileDialog* d) {
                for (const Step& step : c.exports[e]) {
                    switch (step.what) {
                    case Step::Clear: clearName(d); break;
                    case Step::Type: typeName(d, step.text); break;
                    case Step::Choose: chooseType(d, step.text); break;
                    }
                }
                acceptName(d);
            });
            EXPECT_EQ(fresh.status(), "Successfully exported 0 rows with 0 values.");
            EXPECT_TRUE(fresh.written(c.files[e])) << c.files[e];
        }
    }
}

TEST(Desktop, ImportExportAndConvert)
{
    DesktopWindow w;
    const ScratchDir& dir = w.dir;
    TFormMain& window = w.window;
    writeBytes(dir / "a.zdat", tenRowsOfThree());
    writeBytes(dir / "b.zdat", tenRowsOfThree());

    whenShown(window.OpenDialog, [](QFileDialog* d) {
        typeName(d, "\"a.zdat\"");
        acceptName(d);
    });
    w.pick(window.MenuImportData);
    EXPECT_EQ(w.status(), "Successfully imported 10 rows with 3 values.");

    w.exportWith([](QFileDialog* d) {
        typeName(d, "round.xls");
        acceptName(d);
    });
    EXPECT_EQ(w.status(), "Successfully exported 10 rows with 3 values.");
    EXPECT_TRUE(w.written("round.xls"));

    whenShown(window.OpenDialog, [&](QFileDialog* d) {
        whenShown(window.SaveDialog, [](QFileDialog* s) {
            clearName(s); // it still holds the name of the export
            chooseType(s, csvType);
            typeName(s, "both");
            acceptName(s);
        });
        typeName(d, "\"a.zdat\" \"b.zdat\"");
        acceptName(d);
    });
    w.pick(window.MenuConvert);
    EXPECT_EQ(w.status(), "Successfully converted 20 rows with 6 values.");
    EXPECT_TRUE(w.written("both.csv"));
    EXPECT_FALSE(w.progress.isVisible());
    EXPECT_TRUE(window.isEnabled());
}

// The open and save dialogs lie on the screen whole, their name box, type list and buttons
// included, also on a small screen with a large font or scaled windows.
TEST(FileDialogsOnDesktop, OpenAndSaveFitTheScreen)
{
    DesktopWindow w;
    for (FileDialog* dialog : {w.window.OpenDialog, w.window.SaveDialog}) {
        SCOPED_TRACE(dialog == w.window.OpenDialog ? "open" : "save");
        bool seen = false;
        whenShown(dialog, [&](QFileDialog* d) {
            seen = true;
            const QRect screen = d->screen()->availableGeometry();
            EXPECT_TRUE(screen.contains(d->frameGeometry()))
                << d->frameGeometry().width() << "x" << d->frameGeometry().height() << " on " << screen.width() << "x"
                << screen.height();
            std::vector<QWidget*> parts{nameBox(d), d->findChild<QComboBox*>("fileTypeCombo")};
            for (QPushButton* button : d->findChildren<QPushButton*>())
                if (button->isVisible())
                    parts.push_back(button);
            for (QWidget* part : parts) {
                ASSERT_NE(part, nullptr);
                const QRect onScreen(part->mapToGlobal(QPoint(0, 0)), part->size());
                EXPECT_TRUE(screen.contains(onScreen))
                    << part->objectName().toStdString() << " " << part->metaObject()->className();
                EXPECT_TRUE(QRect(QPoint(0, 0), d->size()).contains(QRect(part->mapTo(d, QPoint(0, 0)), part->size())));
            }
            d->reject();
        });
        dialog->exec();
        EXPECT_TRUE(seen);
    }
}

// The window closed from its title bar: the program ends, but not while a command runs (its
// window is disabled then). A close of the progress dialog presses Abort.
TEST(Desktop, ACloseEndsTheProgramButNotWhileACommandRuns)
{
    constexpr int rows = 1000; // several checkpoints of the work after the close
    const std::string document = rowsOfOneValue(rows);
    const std::string counts = std::to_string(rows) + " rows with 1 values.";

    // The names are put into the name box whole: the dialogs are not what this test is about.
    const auto choose = [](const QString& name) {
        return [=](QFileDialog* d) {
            nameBox(d)->setText(name);
            static_cast<QDialog*>(d)->accept(); // QFileDialog::accept, which checks the name
        };
    };
    const auto importLong = [&](DesktopWindow& w) {
        whenShown(w.window.OpenDialog, choose("long.zdat"));
        w.pick(w.window.MenuImportData);
    };
    struct Case {
        const char* name;
        std::function<void(DesktopWindow&)> command; // none: the window is closed with no command running
        bool closeProgress;                          // the progress dialog is closed, not the main window
        std::string status;                          // after the command
    };
    const Case cases[] = {
        {"the main window closed during Import", importLong, false, "Successfully imported " + counts},
        {"the main window closed during Export", [&](DesktopWindow& w) { w.exportWith(choose("out.csv")); }, false,
         "Successfully exported " + counts},
        {"the main window closed during Convert",
         [&](DesktopWindow& w) {
             whenShown(w.window.OpenDialog, [&](QFileDialog* d) {
                 whenShown(w.window.SaveDialog, choose("out.csv"));
                 choose("long.zdat")(d);
             });
             w.pick(w.window.MenuConvert);
         },
         false, "Successfully converted " + counts},
        {"the progress dialog closed during Import", importLong, true, "aborted by user"},
        {"the main window closed with no command running", nullptr, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopWindow w;
        writeBytes(w.dir / "long.zdat", document);
        if (c.command) {
            w.window.converter.importCommand(w.dir / "long.zdat"); // data for Export
            QWidget& closed = c.closeProgress ? static_cast<QWidget&>(w.progress) : w.window;
            const OnFirstShow closer(w.progress, [&] { closeAndWait(closed); });
            c.command(w);
            ASSERT_TRUE(closer.done) << "the command ended before the close";
            EXPECT_EQ(w.status(), c.status);
            EXPECT_FALSE(w.progress.isVisible());
            EXPECT_TRUE(w.window.isVisible()) << "the window went while its command ran";
        }
        EXPECT_EQ(closeInEventLoop(w.window), 0) << "the program went on running";
        EXPECT_FALSE(w.window.isVisible());
    }
}

// Abort in the progress dialog (its close from the title bar) stops a CSV export while it
// writes its rows, the lower bar moving until then, and the old file stays; after Abort during
// an import of a Convert, Yes to going on still writes no file.
TEST(Desktop, AbortStopsTheCsvExportAndAConvertAfterIt)
{
    constexpr int rows = 2000; // checkpoints every 100 rows, many after the close
    const std::string document = rowsOfOneValue(rows);
    struct Case {
        const char* name;
        bool convert; // Convert with the close in its import, else Export with the close in its rows
    };
    for (const Case& c : {Case{"Export, closed while the rows are written", false},
                          Case{"Convert, closed during the import, Yes to going on", true}}) {
        SCOPED_TRACE(c.name);
        DesktopWindow w;
        w.questions.yes = true;
        w.window.SaveDialog->setOption(QFileDialog::DontConfirmOverwrite); // out.csv is there
        writeBytes(w.dir / "long.zdat", document);
        writeBytes(w.dir / "out.csv", "the old table");
        const auto choose = [](const QString& name) {
            return [=](QFileDialog* d) {
                nameBox(d)->setText(name);
                static_cast<QDialog*>(d)->accept();
            };
        };
        bool closed = false;
        int rowsShown = 0; // the lower bar's position at the close
        const auto closeProgress = [&] {
            closeAndWait(w.progress);
            closed = true;
        };
        std::unique_ptr<OnFirstShow> closer;
        QMetaObject::Connection moved;
        if (c.convert) {
            closer = std::make_unique<OnFirstShow>(w.progress, closeProgress);
            whenShown(w.window.OpenDialog, [&](QFileDialog* d) {
                whenShown(w.window.SaveDialog, choose("out.csv"));
                choose("long.zdat")(d);
            });
            w.pick(w.window.MenuConvert);
        } else {
            w.window.converter.importCommand(w.dir / "long.zdat");
            // The close comes at the checkpoint where the bar has moved to the rows written.
            moved = QObject::connect(w.progress.ProgressBar2, &QProgressBar::valueChanged, [&](int value) {
                if (value > 0 && rowsShown == 0 && w.progress.Label2->text().endsWith("out.csv")) {
                    rowsShown = value;
                    QTimer::singleShot(0, closeProgress);
                }
            });
            w.exportWith(choose("out.csv"));
            QObject::disconnect(moved);
            EXPECT_GT(rowsShown, 0);
            EXPECT_LT(rowsShown, rows);
        }
        ASSERT_TRUE(closed) << "the command ended before the close";
        EXPECT_EQ(w.status(), "aborted by user");
        EXPECT_EQ(readBytes(w.dir / "out.csv"), "the old table");
        EXPECT_EQ(
            std::distance(boost::filesystem::directory_iterator(w.dir.path()), boost::filesystem::directory_iterator()),
            2)
            << "no other file";
        EXPECT_FALSE(w.progress.isVisible());
        EXPECT_TRUE(w.window.isEnabled());
    }
}

// The signals that end the program take the unfinished output with them in a run with a
// display too, where the progress dialog is up while the output is written.
TEST(Desktop, AnEndingSignalTakesTheUnfinishedOutputWithIt)
{
    ScratchDir dir;
    writeBytes(dir / "in.zdat", rowsOfOneValue(signalledRows));
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        const SignalledRun run = runAndSignalWhileWriting(
            [&] { writeBytes(dir / "out.csv", "the old table"); }, RECSHEET_PROGRAM, {dir / "in.zdat", dir / "out.csv"},
            {"QT_QPA_PLATFORM=xcb"}, dir.path().string(), "out.csv", signal);
        ASSERT_TRUE(run.stoppedWhileWriting) << "the output was written before the signal came";
        EXPECT_TRUE(WIFSIGNALED(run.waitStatus) && WTERMSIG(run.waitStatus) == signal) << run.waitStatus;
        EXPECT_EQ(readBytes(dir / "out.csv"), "the old table");
        EXPECT_EQ(
            std::distance(boost::filesystem::directory_iterator(dir.path()), boost::filesystem::directory_iterator()),
            2)
            << "no temporary file left";
    }
}

// Every text line of the dialog is at least a line of its font high and lies inside the
// dialog, the tasks of the commands are shown whole and the dialog lies on the screen, with the
// desktop's font and with fonts much larger and smaller than it.
TEST(ProgressDialogOnDesktop, TextLinesFitTheirFont)
{
    const QFont desktopFont = QApplication::font();
    for (const int pixels : {0, 8, 26}) {
        SCOPED_TRACE(pixels == 0 ? "the desktop's font" : std::to_string(pixels) + " pixels");
        TFormProgress dialog;
        if (pixels != 0) {
            QFont font = desktopFont;
            font.setPixelSize(pixels);
            dialog.setFont(font);
        }
        dialog.start("Import");
        dialog.setTask("Importing measurement data...", 0, 1);
        dialog.setDetail("/data/recordings/gui-trip.zdat", 0, 1);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

        std::vector<QWidget*> lines;
        for (ElidedLabel* line : dialog.findChildren<ElidedLabel*>())
            lines.push_back(line);
        for (QLabel* line : dialog.findChildren<QLabel*>())
            lines.push_back(line);
        ASSERT_EQ(lines.size(), 2u);
        for (QWidget* line : lines) {
            const QFontMetrics metrics = line->fontMetrics();
            EXPECT_GE(line->contentsRect().height(), metrics.lineSpacing());
            EXPECT_GE(line->contentsRect().height(), metrics.height());
            const QRect inDialog(line->mapTo(&dialog, QPoint(0, 0)), line->size());
            EXPECT_TRUE(dialog.rect().contains(inDialog));
            EXPECT_TRUE(dialog.GroupBox1->geometry().contains(inDialog));
        }
        const QRect button(dialog.Button1->mapTo(&dialog, QPoint(0, 0)), dialog.Button1->size());
        EXPECT_TRUE(dialog.rect().contains(button));
        EXPECT_TRUE(dialog.screen()->availableGeometry().contains(dialog.frameGeometry()));

        for (const QString task :
             {"Importing measurement data...", "Building table...", "Writing file...", "Finished."}) {
            dialog.setTask(task.toStdString(), 0, 1);
            EXPECT_EQ(dialog.Label1->shownText(), task);
            EXPECT_LE(QFontMetricsF(dialog.Label1->font()).horizontalAdvance(task),
                      dialog.Label1->contentsRect().width())
                << task.toStdString();
        }
        dialog.finish();
    }
}

// The status line shows a message whole when it fits; a longer one keeps the name of the file
// that it names and its words whole, the folders and then the name cut as the progress dialog
// cuts a path, and a message that is too long all the same ends after its last whole word that
// fits. The line lies on the screen.
TEST(MainWindowOnDesktop, StatusLineKeepsFileNamesAndWholeWords)
{
    const QString folders = "/home/somebody/measurements/from-the-server/downloaded-in-december/of-the-year-2026";
    const QString words = "Error: the quick brown fox jumps over the lazy dog and/or the cat; ";
    const struct {
        QString message;
        QString start; // what the line begins with
        QString end;   // and ends with
    } cases[] = {
        {"Importing data from " + folders + folders + "/trip.zdat", "Importing data from ", "/trip.zdat"},
        {folders + folders + "/out.xls export started.", "/", "/out.xls export started."},
        {"Importing data from " + folders + "/" + QString(150, 'n') + ".zdat",
         "Importing data from " + QString(QChar(0x2026)) + "/n", ".zdat"},
        {words + words + words + words, "Error: the quick ", QString(QChar(0x2026))},
        {"Importing data from /data/trip.zdat", "Importing data from /data/trip.zdat", "/data/trip.zdat"},
    };
    DesktopWindow w;
    ElidedLabel* line = w.window.StatusPanel;
    const QRect screen = w.window.screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(w.window.frameGeometry()));
    EXPECT_LE(line->mapToGlobal(line->contentsRect().topRight()).x(), screen.right());
    const QRegularExpression spaces(" +");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        w.window.setStatus(c.message.toStdString());
        const QString shown = line->shownText();
        EXPECT_TRUE(shown.startsWith(c.start)) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(c.end)) << shown.toStdString();
        EXPECT_LE(line->fontMetrics().horizontalAdvance(shown), line->contentsRect().width());
        EXPECT_EQ(shown.contains(QChar(0x2026)), shown != c.message);
        // Words without an ellipsis in them are words of the message, none cut.
        QString withoutEnd = shown;
        if (withoutEnd.endsWith(QChar(0x2026)))
            withoutEnd.chop(1);
        const QStringList messageWords = c.message.split(spaces);
        for (const QString& word : withoutEnd.split(spaces, Qt::SkipEmptyParts))
            EXPECT_TRUE(word.contains(QChar(0x2026)) || messageWords.contains(word)) << word.toStdString();
    }
}

TEST(ProgressDialogOnDesktop, ALongPathKeepsTheFileName)
{
    TFormProgress dialog;
    dialog.start("Import");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QString folders = "/home/somebody/measurements/from-the-server/downloaded-in-december/of-the-year-2026";
    struct {
        QString path;
        QString start; // what the line begins with
        QString end;   // and ends with
    } cases[] = {
        {folders + "/a-recording-from-the-server.zdat", "/home/", "/a-recording-from-the-server.zdat"},
        {folders + folders + "/x.zdat", "/home/", "/x.zdat"},
        {"/short/" + QString(200, 'n') + ".zdat", QChar(0x2026) + QString("/nnn"),
         "n.zdat"},                                            // the name alone is too long
        {"/" + QString(200, 'n') + ".zdat", "/nnn", "n.zdat"}, // a name in the root folder
        {"/data/trip.zdat", "/data/trip.zdat", "/data/trip.zdat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        dialog.setDetail(c.path.toStdString(), 0, 1);
        QTest::qWait(0);
        const QString shown = dialog.Label2->shownText();
        EXPECT_TRUE(shown.startsWith(c.start)) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(c.end)) << shown.toStdString();
        EXPECT_LE(dialog.Label2->fontMetrics().horizontalAdvance(shown), dialog.Label2->contentsRect().width());
        EXPECT_EQ(shown.contains(QChar(0x2026)), shown != c.path);
    }
    dialog.finish();
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::cout << "skipped: no X display (run the program under with-x-server)\n";
        return skippedStatus;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
