#pragma once

#include "movra/config/config_backend.h"

#include <boost/lexical_cast.hpp>
#include <boost/shared_ptr.hpp>

#include <string>
#include <utility>

namespace movra::config {

// A handle on one value of a back end, read with a default. Reading never creates an entry.
class Setting {
public:
    Setting(boost::shared_ptr<ConfigBackend> backend, std::string path)
        : backend_(std::move(backend)), path_(std::move(path))
    {}

    // The stored text converted to T when the value exists, else defaultValue. A text that
    // is not a T throws boost::bad_lexical_cast.
    template <typename T>
    T get(const T& defaultValue) const
    {
        if (!backend_->hasValue(path_))
            return defaultValue;
        return boost::lexical_cast<T>(backend_->getValue(path_));
    }

    std::string get(const char* defaultValue) const { return get(std::string(defaultValue)); }

private:
    boost::shared_ptr<ConfigBackend> backend_;
    std::string path_;
};

} // namespace movra::config
