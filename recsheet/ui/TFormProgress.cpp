#include "TFormProgress.h"

#include "QtText.h"

#include <QApplication>
#include <QEventLoop>
#include <QFrame>
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

QProgressBar* newBar(QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setTextVisible(false);
    return bar;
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
    setFixedSize(418, 196);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setGeometry(16, 8, 385, 137);
    ProgressBar1 = newBar(GroupBox1);
    ProgressBar1->setGeometry(16, 24, 353, 18);
    ProgressBar1->setRange(0, ProgressModel::overallMaximum);
    Label1 = new ElidedLabel(Qt::ElideRight, GroupBox1);
    Label1->setGeometry(24, 48, 337, 13);
    Label1->setText("Importing measurement data");
    Bevel1 = new QFrame(GroupBox1);
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(16, 64, 353, 9);
    ProgressBar2 = newBar(GroupBox1);
    ProgressBar2->setGeometry(16, 88, 353, 18);
    ProgressBar2->setRange(0, int(ProgressModel::initialDetailMaximum));
    Label2 = new ElidedLabel(Qt::ElideMiddle, GroupBox1);
    Label2->setGeometry(24, 112, 337, 13);
    Label2->setText("file1.zdat");
    Button1 = new QPushButton("Abort", this);
    Button1->setGeometry(168, 160, 75, 25);
    Button1->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &TFormProgress::Button1Click);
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
