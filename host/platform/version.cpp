/*
 * Returns the version as a literal, so the view never dangles.
 */
#include "platform/version.hpp"

namespace kovali {

std::string_view version_application() { return "1.0.0"; }

}  // namespace kovali
