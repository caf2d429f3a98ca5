#pragma once
// The one table of media types by file extension, for the embedded interface and for files
// the team server reads from its fallback folder.
#include <string_view>

namespace kovali {

inline constexpr std::string_view TYPE_MEDIA_INCONNU = "application/octet-stream";

// By the ending of the path, whatever its case; TYPE_MEDIA_INCONNU for any other ending.
std::string_view type_media_par_extension(std::string_view chemin);

}  // namespace kovali
