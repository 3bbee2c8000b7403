#include "ElidedLabel.h"

#include "PathEllipsis.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Wide enough for a short text when the layout asks; the layout gives a label the line's width.
constexpr int hintedWidth = 100;

} // namespace

ElidedLabel::ElidedLabel(Ellipsis ellipsis, QWidget* parent) : QFrame(parent), ellipsis(ellipsis)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text)
{
    if (text == fullText)
        return;
    fullText = text;
    update();
}

QString ElidedLabel::shownText() const
{
    const int width = contentsRect().width();
    switch (ellipsis) {
    case Ellipsis::Path: return elidePath(fullText, fontMetrics(), width);
    case Ellipsis::Message: return elideMessage(fullText, fontMetrics(), width);
    case Ellipsis::End: break;
    }
    return fontMetrics().elidedText(fullText, Qt::ElideRight, width);
}

void ElidedLabel::fitTexts(const QStringList& texts)
{
    wholeTexts = texts;
    updateGeometry();
}

int ElidedLabel::fittedWidth() const
{
    // Measured with fractions, so that a text is never a fraction of a pixel too wide for the
    // ellipsis to leave it whole.
    const QFontMetricsF metrics(font());
    qreal widest = 0;
    for (const QString& text : wholeTexts)
        widest = std::max(widest, metrics.horizontalAdvance(text));
    const QMargins margins = contentsMargins();
    return int(std::ceil(widest)) + margins.left() + margins.right();
}

QSize ElidedLabel::sizeHint() const
{
    // Room for the descenders and accents of any font: a whole line, not just the capitals.
    const QFontMetrics metrics = fontMetrics();
    const QMargins margins = contentsMargins();
    return QSize(std::max(hintedWidth, fittedWidth()),
                 std::max(metrics.height(), metrics.lineSpacing()) + margins.top() + margins.bottom());
}

QSize ElidedLabel::minimumSizeHint() const
{
    return QSize(wholeTexts.isEmpty() ? 0 : fittedWidth(), sizeHint().height());
}

void ElidedLabel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}
