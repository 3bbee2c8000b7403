#include "ElidedLabel.h"

#include <QFontMetrics>
#include <QPainter>

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget* parent) : QFrame(parent), mode(mode)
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
    return fontMetrics().elidedText(fullText, mode, contentsRect().width());
}

QSize ElidedLabel::sizeHint() const
{
    return QSize(100, fontMetrics().height());
}

void ElidedLabel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}
