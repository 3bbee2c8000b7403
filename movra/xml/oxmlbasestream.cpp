#include "movra/xml/oxmlbasestream.h"

namespace movra {
namespace xml {

oxmlbasestream::~oxmlbasestream() = default;

void oxmlbasestream::flush() {}

} // namespace xml
} // namespace movra
