#include "ElidedLabel.h"

#include "PathEllipsis.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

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
    if (ellipsis == Ellipsis::Path)
        return elidePath(fullText, fontMetrics(), width);
    return fontMetrics().elidedText(fullText, Qt::ElideRight, width);
}

QSize ElidedLabel::sizeHint() const
{
    // Room for the descenders and accents of any font: a whole line, not just the capitals.
    const QFontMetrics metrics = fontMetrics();
    const QMargins margins = contentsMargins();
    return QSize(hintedWidth, std::max(metrics.height(), metrics.lineSpacing()) + margins.top() + margins.bottom());
}

QSize ElidedLabel::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

void ElidedLabel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}
