#pragma once
#include <cstddef>
#include <span>
#include <string>

namespace kovali::plateforme {

// Fills the buffer from the operating system's cryptographic random source.
// Throws std::runtime_error when the source cannot be read.
void octets_aleatoires(std::span<std::byte> destination);

// `octets` random bytes written as lower-case hexadecimal (2 digits per byte).
std::string hex_aleatoire(std::size_t octets);

}  // namespace kovali::plateforme
