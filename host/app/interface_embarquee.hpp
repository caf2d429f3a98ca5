#pragma once
// The built interface, compiled into the executable as Brotli bodies, and the resolution of
// a requested path to one of its files. Shared by the window, browser mode and the team server.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/wifi_runtime.hpp"  // FichierInterface, ResolveurInterface

namespace kovali {

struct EntreeActif {
  std::string_view chemin;        // begins with "/", e.g. "/assets/index-abc.js"
  std::string_view corps_brotli;  // several paths may share one body
  std::size_t taille;             // decompressed size
};

using TableActifs = std::span<const EntreeActif>;

// The table generated at build time from the built interface (empty when none was built).
TableActifs table_interface_embarquee();

// The path, the path + ".html", the path + "/index.html", then "index.html"; nothing only
// when the table has no index.html or a body cannot be decompressed. The path comes without
// its query and already percent-decoded (decoder_pourcent, where the request enters): it is
// never decoded twice.
std::optional<FichierInterface> resoudre_actif(TableActifs table, std::string_view chemin);
std::optional<FichierInterface> resoudre_actif_embarque(std::string_view chemin);
ResolveurInterface resolveur_interface_embarquee();

// Media type from the body's first bytes, else from the path's extension.
std::string type_media(std::string_view chemin, std::string_view corps);
bool est_html(const FichierInterface& fichier);

std::optional<std::string> decompresser_brotli(std::string_view compresse, std::size_t taille);

}  // namespace kovali
