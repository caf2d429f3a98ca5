#pragma once

namespace kovali::plateforme {

// Whether this program was built for Windows (the interface adapts a few messages to it).
#ifdef _WIN32
inline constexpr bool SYSTEME_WINDOWS = true;
#else
inline constexpr bool SYSTEME_WINDOWS = false;
#endif

}  // namespace kovali::plateforme
