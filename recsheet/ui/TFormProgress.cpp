#include "TFormProgress.h"

#include "QtText.h"
#include "recsheet/core/ExportTexts.h"
#include "recsheet/core/Texts.h"

#include <QApplication>
#include <QEventLoop>
#include <QFrame>
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// The dialog's measures in pixels: bars 353 wide and 18 high, the text lines indented 8 from
// the bars, an Abort button of 75 by 25, in a dialog 418 wide.
constexpr int barWidth = 353;
constexpr int barHeight = 18;
constexpr int lineIndent = 8;
constexpr int bevelHeight = 9;
constexpr int lineGap = 6;
constexpr int bevelGap = 3;
constexpr int partGap = 15;
constexpr QSize buttonSize(75, 25);
constexpr QMargins groupMargins(16, 16, 16, 12);
constexpr QMargins dialogMargins(16, 8, 17, 11);

QProgressBar* newBar(QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setTextVisible(false);
    bar->setMinimumWidth(barWidth);
    bar->setFixedHeight(barHeight);
    return bar;
}

ElidedLabel* newLine(ElidedLabel::Ellipsis ellipsis, QWidget* parent)
{
    auto* line = new ElidedLabel(ellipsis, parent);
    line->setContentsMargins(lineIndent, 0, lineIndent, 0);
    return line;
}

// Shows one bar of the model. A QProgressBar counts in int and ignores values outside
// its range, so long positions (bytes of a large file) are scaled and clamped.
void showBar(QProgressBar* bar, bool indeterminate, std::int64_t position, std::int64_t maximum)
{
    if (indeterminate) {
        bar->setRange(0, 0);
        return;
    }
    const std::int64_t divisor = maximum / INT_MAX + 1;
    const int scaledMaximum = int(maximum / divisor);
    bar->setRange(0, scaledMaximum);
    bar->setValue(int(std::clamp<std::int64_t>(position / divisor, 0, scaledMaximum)));
}

} // namespace

TFormProgress::TFormProgress(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("FormProgress");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint);
    setModal(false);

    GroupBox1 = new QGroupBox(this);
    ProgressBar1 = newBar(GroupBox1);
    ProgressBar1->setRange(0, ProgressModel::overallMaximum);
    Label1 = newLine(ElidedLabel::Ellipsis::End, GroupBox1);
    Label1->setText("Importing measurement data");
    // The tasks of the commands are never cut: in a large font the dialog grows to them.
    Label1->fitTexts(
        {toQt(texts::importTask), toQt(texts::buildingTable), toQt(texts::writingFile), toQt(texts::finished)});
    Bevel1 = new QFrame(GroupBox1);
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setFixedHeight(bevelHeight);
    ProgressBar2 = newBar(GroupBox1);
    ProgressBar2->setRange(0, int(ProgressModel::initialDetailMaximum));
    Label2 = newLine(ElidedLabel::Ellipsis::Path, GroupBox1);
    Label2->setText("file1.zdat");
    Button1 = new QPushButton("Abort", this);
    Button1->setMinimumSize(buttonSize);
    Button1->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &TFormProgress::Button1Click);

    // The text lines take the height of the font's lines, the task line the width of the tasks,
    // and the rest follows them, so no desktop font is cut; with a font of 13 pixels the dialog
    // has its designed size.
    auto* inGroup = new QVBoxLayout(GroupBox1);
    inGroup->setSpacing(0);
    inGroup->setContentsMargins(groupMargins);
    inGroup->addWidget(ProgressBar1);
    inGroup->addSpacing(lineGap);
    inGroup->addWidget(Label1);
    inGroup->addSpacing(bevelGap);
    inGroup->addWidget(Bevel1);
    inGroup->addSpacing(partGap);
    inGroup->addWidget(ProgressBar2);
    inGroup->addSpacing(lineGap);
    inGroup->addWidget(Label2);
    auto* dialog = new QVBoxLayout(this);
    dialog->setSpacing(partGap);
    dialog->setContentsMargins(dialogMargins);
    dialog->addWidget(GroupBox1);
    dialog->addWidget(Button1, 0, Qt::AlignHCenter);
    dialog->setSizeConstraint(QLayout::SetFixedSize);
}

void TFormProgress::start(const std::string& caption)
{
    setWindowTitle(toQt(caption));
    QDialog::show();
    // A dialog that was visible already gets no show event; a new run still starts clean.
    abortPressed = false;
}

void TFormProgress::finish()
{
    QDialog::hide();
}

void TFormProgress::processEvents()
{
    QApplication::processEvents();
}

void TFormProgress::pause(int milliseconds)
{
    if (!isVisible())
        return;
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void TFormProgress::Button1Click()
{
    abortPressed = true;
}

void TFormProgress::reject()
{
    Button1Click();
}

void TFormProgress::showEvent(QShowEvent* event)
{
    abortPressed = false;
    QDialog::showEvent(event);
}

void TFormProgress::render()
{
    const ProgressModel& m = model();
    showBar(ProgressBar1, m.overallIndeterminate, m.overallPosition, ProgressModel::overallMaximum);
    showBar(ProgressBar2, m.detailIndeterminate, m.detailPosition, m.detailMaximum);
    Label1->setText(toQt(m.task));
    Label2->setText(toQt(m.detail));
}
