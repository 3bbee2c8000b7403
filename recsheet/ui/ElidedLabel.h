#pragma once

#include <QFrame>
#include <QString>

// A one-line label that draws a text too long for it with an ellipsis: at its end for a
// task, among the folders for a file path (so that the file's own name stays whole). It is
// as high as a line of its font, whatever the font.
class ElidedLabel : public QFrame {
    Q_OBJECT
public:
    enum class Ellipsis { End, Path };

    ElidedLabel(Ellipsis ellipsis, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return fullText; }
    // The text as it is drawn at the present width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Ellipsis ellipsis;
    QString fullText;
};
