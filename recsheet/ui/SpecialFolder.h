#pragma once

#include <string>

// Folder identifiers known to getSpecialFolderPath.
constexpr int personalFolder = 5; // the user's documents

// The file-system path of a user folder: for personalFolder the desktop's documents folder
// (XDG_DOCUMENTS_DIR, usually ~/Documents). Empty for any other identifier, and when the
// folder does not exist.
std::string getSpecialFolderPath(int folder);
