/*
 * Finds the user's documents folder through Qt's standard locations and returns it as file-system
 * bytes, or an empty string.
 */
#include "SpecialFolder.h"

#include "QtText.h"

#include <QFileInfo>
#include <QStandardPaths>

std::string getSpecialFolderPath(int folder)
{
    if (folder != personalFolder)
        return "";
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return "";
    return fileNameBytes(path);
}
