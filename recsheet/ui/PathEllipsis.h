#pragma once

#include <QString>

class QFontMetrics;

// A file path shortened to fit `width` pixels the way file dialogs show paths: the file's own
// name stays whole behind an ellipsis, and the folders in front of it are cut from their end,
// so "/home/user/recordings/2026/trip.zdat" becomes "/home/us…/trip.zdat". A name too long
// to fit by itself is cut in its middle, keeping its start and its extension; a text without
// a folder is a name. A text that fits is returned as it is.
QString elidePath(const QString& path, const QFontMetrics& metrics, int width);
