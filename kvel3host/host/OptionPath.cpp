/*
 * Completes a relative path option against an absolute base folder and leaves empty or absolute
 * values unchanged.
 */
#include "OptionPath.h"

#include <stdexcept>

std::string completeOptionPath(const std::string& value, const boost::filesystem::path& base)
{
    const boost::filesystem::path path(value);
    if (value.empty() || path.is_absolute())
        return value;
    if (!base.is_absolute())
        throw std::runtime_error("cannot complete '" + value + "': the base path '" + base.string() +
                                 "' is not absolute");
    // Value "data/a.ini" with base "/etc/kvel3" gives "/etc/kvel3/data/a.ini".
    return (base / path).string();
}
