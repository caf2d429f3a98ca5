#pragma once
#include <string_view>

namespace kovali::plateforme {

// Equal length and equal bytes, examining the whole of the longer text whatever the first
// difference: a secret (token, hash) compared this way reveals nothing through timing.
bool egal_temps_constant(std::string_view a, std::string_view b);

}  // namespace kovali::plateforme
