#pragma once

#include <QFrame>
#include <QString>
#include <QStringList>

// A one-line label that draws a text too long for it with an ellipsis: at its end for a
// task, among the folders for a file path (so that the file's own name stays whole), and for a
// message in the path that it names, its words whole (see elideMessage). It is as high as a line
// of its font, whatever the font.
class ElidedLabel : public QFrame {
    Q_OBJECT
public:
    enum class Ellipsis { End, Path, Message };

    ElidedLabel(Ellipsis ellipsis, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return fullText; }
    // The text as it is drawn at the present width.
    QString shownText() const;
    // Texts that the label is to show whole in any font: it asks for the width of the widest.
    void fitTexts(const QStringList& texts);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The width that the texts to fit take with the margins, in the present font.
    int fittedWidth() const;

    Ellipsis ellipsis;
    QString fullText;
    QStringList wholeTexts;
};
