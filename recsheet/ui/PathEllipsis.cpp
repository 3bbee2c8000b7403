#include "PathEllipsis.h"

#include <QFontMetrics>

namespace {

const QChar ellipsis(0x2026);
const QChar folderSeparator('/');

} // namespace

QString elidePath(const QString& path, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    const qsizetype nameStart = path.lastIndexOf(folderSeparator) + 1;
    // The separator stays in front of the name, so the name reads as a file in a folder.
    const QString tail = path.mid(nameStart > 0 ? nameStart - 1 : 0);
    const QString shortest = ellipsis + tail;
    if (nameStart == 0 || metrics.horizontalAdvance(shortest) > width)
        return metrics.elidedText(tail, Qt::ElideMiddle, width);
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
