#include "FolderSize.h"

#include <boost/filesystem/operations.hpp>

#include <exception>
#include <iostream>

std::uint64_t folderSize(const boost::filesystem::path& folder)
{
    std::uint64_t total = 0;
    for (boost::filesystem::directory_iterator it(folder), end; it != end; ++it) {
        try {
            total += boost::filesystem::file_size(it->path());
        } catch (const std::exception& e) {
            std::cout << it->path().filename().string() << ' ' << e.what() << std::endl;
        } catch (...) {
            std::cout << it->path().filename().string() << " unknown exception" << std::endl;
        }
    }
    return total;
}
