/*
 * Declares the accessor for the application's version text.
 */
#pragma once
#include <string_view>

namespace kovali {

std::string_view version_application();

}  // namespace kovali
