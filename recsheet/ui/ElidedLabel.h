#pragma once

#include <QFrame>
#include <QString>

// A one-line label that draws a text too long for it with an ellipsis: at its end for a
// task, in its middle for a file path (so that the file's own name stays visible).
class ElidedLabel : public QFrame {
    Q_OBJECT
public:
    ElidedLabel(Qt::TextElideMode mode, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return fullText; }
    // The text as it is drawn at the present width.
    QString shownText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode mode;
    QString fullText;
};
