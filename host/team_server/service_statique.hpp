#pragma once
// Serving the interface to phones, with the marker that tells the page where it runs.
#include <string_view>

#include "app/wifi_runtime.hpp"
#include "team_server/reponse_lan.hpp"

namespace kovali::equipe {

inline constexpr std::string_view MARQUEUR_PAGE = R"(<meta name="kovali-wifi-host" content="1" />)";

// GET or HEAD on a path outside the routing table. An embedded file is served from its one
// shared copy, compressed when the client takes Brotli.
ReponseLan servir_statique(const ResolveurInterface& interface, std::string_view chemin,
                           std::string_view accept_encoding = {});

}  // namespace kovali::equipe
