/*
 * Sums file sizes over one directory listing; each entry's failure is caught alone, traced and
 * skipped, while the loop goes on.
 */
#include "FolderSize.h"

#include "DocumentsTrace.h"

#include <boost/filesystem/operations.hpp>

#include <exception>
#include <iostream>

std::uint64_t folderSize(const boost::filesystem::path& folder)
{
    std::uint64_t total = 0;
    // Opening the listing is outside the try, so its failure propagates.
    for (boost::filesystem::directory_iterator it(folder), end; it != end; ++it) {
        try {
            total += boost::filesystem::file_size(it->path());
        } catch (const std::exception& e) {
            traceEntryFailed(std::cout, it->path().filename().string(), e.what());
        } catch (...) {
            traceEntryFailedUnknown(std::cout, it->path().filename().string());
        }
    }
    return total;
}
