#pragma once

#include <exception>
#include <string>

namespace movra::logging {

// Reports notable events at four levels, each as a text or as an exception. A sink
// implements the exception forms; the text forms wrap the text in a std::runtime_error, so a
// report always carries what() as its text.
class logger {
public:
    virtual ~logger() = default;

    virtual void success(const std::string& text);
    virtual void info(const std::string& text);
    virtual void warning(const std::string& text);
    virtual void error(const std::string& text);

    virtual void success(const std::exception& e) = 0;
    virtual void info(const std::exception& e) = 0;
    virtual void warning(const std::exception& e) = 0;
    virtual void error(const std::exception& e) = 0;
};

} // namespace movra::logging
