#pragma once

#include <string>

// The page header of a sheet of the workbook: the output file's path and the sheet's name in
// brackets, "/home/user/trip.xls [Samples 1]", in the format's header syntax ("&" shown as "&&"),
// UTF-8. A header holds at most 255 characters, its codes counted: a path too long for the room
// that the sheet's name leaves keeps the file's own name whole behind an ellipsis, which stands
// for the end of its folders, cut as the desktop cuts paths ("/home/us…/trip.xls [Samples 1]");
// a name too long by itself is cut in its middle, keeping its start and its extension
// ("…/trip-of-a…ng-day.xls [Samples 1]"), and a path without folders is cut so as well. A file
// name that is not UTF-8 is read as code page 1252.
std::string pageHeader(const std::string& fileName, const std::string& sheetName);
