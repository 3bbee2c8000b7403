#pragma once

#include <QFile>
#include <QString>

#include <string>

// The converter handles names and texts as bytes, as they stand in the documents and the
// file system; the windows show them in the locale's encoding.
inline QString toQt(const std::string& text)
{
    return QString::fromLocal8Bit(text.data(), qsizetype(text.size()));
}

inline std::string fileNameBytes(const QString& fileName)
{
    const QByteArray bytes = QFile::encodeName(fileName);
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}
