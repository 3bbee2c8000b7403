#pragma once

#include <stdexcept>
#include <string>

namespace pion {

// Base of every error the HTTP layer throws; what() carries the whole message.
class PionException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace pion
