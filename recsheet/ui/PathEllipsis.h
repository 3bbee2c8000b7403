#pragma once

#include <QString>

class QFontMetrics;

// Texts shortened to fit `width` pixels with the file paths in them kept readable, the way file
// dialogs show paths: the file's own name stays whole behind an ellipsis, and the folders in
// front of it are cut from their end, so "/home/user/recordings/2026/trip.zdat" becomes
// "/home/us…/trip.zdat". A text that fits is returned as it is.

// A file path. A name too long to fit by itself is cut in its middle, keeping its start and its
// extension, behind the ellipsis of its folders; a text without a folder is a name.
QString elidePath(const QString& path, const QFontMetrics& metrics, int width);

// A message that may name a file, such as "Importing data from /home/user/trip.zdat" or
// "/home/user/out.xls export started.": the path in it, from the first word that begins with "/"
// to the end of the name behind its last "/", is shortened as elidePath does into the room that
// the words around it leave, and the words stay whole. When they leave no room, the message ends
// with the last of its whole words that fits, followed by an ellipsis.
QString elideMessage(const QString& message, const QFontMetrics& metrics, int width);
