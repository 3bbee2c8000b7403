#include "PathEllipsis.h"

#include <QFontMetrics>

namespace {

const QChar ellipsis(0x2026);
const QChar folderSeparator('/');
const QChar wordSeparator(' ');

bool fitsIn(const QString& text, const QFontMetrics& metrics, int width)
{
    return metrics.horizontalAdvance(text) <= width;
}

// Where the first word of `message` that begins with a separator begins, or -1: the paths that
// the windows name are whole ones, and "/" inside a word ("and/or") begins none.
qsizetype pathStartIn(const QString& message)
{
    if (message.startsWith(folderSeparator))
        return 0;
    const qsizetype space = message.indexOf(QString(wordSeparator) + folderSeparator);
    return space < 0 ? -1 : space + 1;
}

} // namespace

QString elidePath(const QString& path, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    const qsizetype nameStart = path.lastIndexOf(folderSeparator) + 1;
    // The separator stays in front of the name, so the name reads as a file in a folder.
    const QString tail = path.mid(nameStart > 0 ? nameStart - 1 : 0);
    const QString shortest = ellipsis + tail;
    if (nameStart <= 1) // no folders to stand for
        return metrics.elidedText(tail, Qt::ElideMiddle, width);
    if (metrics.horizontalAdvance(shortest) > width) {
        // The ellipsis still stands for the folders: without it the name would read as a file in
        // the root folder.
        return ellipsis + metrics.elidedText(tail, Qt::ElideMiddle, width - metrics.horizontalAdvance(ellipsis));
    }
    // The longest start of the folders that fits in front of the ellipsis and the name.
    qsizetype fits = 0;
    qsizetype tooLong = nameStart - 1;
    while (tooLong - fits > 1) {
        const qsizetype middle = (fits + tooLong) / 2;
        if (metrics.horizontalAdvance(path.left(middle) + shortest) <= width)
            fits = middle;
        else
            tooLong = middle;
    }
    if (fits > 0 && path.at(fits).isLowSurrogate())
        --fits; // never half a character
    return path.left(fits) + shortest;
}

QString elideMessage(const QString& message, const QFontMetrics& metrics, int width)
{
    if (fitsIn(message, metrics, width))
        return message;
    QString shortest = message;
    const qsizetype pathStart = pathStartIn(message);
    if (pathStart >= 0) {
        // The path runs to the end of the first word behind its last separator: the file's name.
        const qsizetype nameStart = message.lastIndexOf(folderSeparator) + 1;
        qsizetype pathEnd = message.indexOf(wordSeparator, nameStart);
        if (pathEnd < 0)
            pathEnd = message.size();
        const QString before = message.left(pathStart);
        const QString after = message.mid(pathEnd);
        const QString path = elidePath(message.mid(pathStart, pathEnd - pathStart), metrics,
                                       width - metrics.horizontalAdvance(before + after));
        const QString shortened = before + path + after;
        if (!path.isEmpty() && fitsIn(shortened, metrics, width))
            return shortened;
        shortest = before + ellipsis + after;
    }
    // Whole words taken from the end until the rest fits with the ellipsis behind it.
    for (qsizetype end = shortest.lastIndexOf(wordSeparator); end > 0;
         end = shortest.lastIndexOf(wordSeparator, end - 1)) {
        const QString words = shortest.left(end) + ellipsis;
        if (fitsIn(words, metrics, width))
            return words;
    }
    // Not even the first word fits.
    return metrics.elidedText(shortest, Qt::ElideRight, width);
}
