/*
 * Each text report becomes a std::runtime_error carrying the text and goes to the same level's
 * exception overload, which a concrete sink supplies.
 */
#include "movra/logging/logger.h"

#include <stdexcept>

namespace movra::logging {

void logger::success(const std::string& text)
{
    success(std::runtime_error(text));
}

void logger::info(const std::string& text)
{
    info(std::runtime_error(text));
}

void logger::warning(const std::string& text)
{
    warning(std::runtime_error(text));
}

void logger::error(const std::string& text)
{
    error(std::runtime_error(text));
}

} // namespace movra::logging
