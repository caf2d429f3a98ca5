#pragma once
// The program's window where no web view can be embedded (Windows today): the browser-mode page
// opened in Microsoft Edge's application mode (a window without browser chrome) with a profile
// folder of the program's own, so the data lives in one place whatever the default browser.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kovali::plateforme {

// msedge.exe where the system installs it, or nothing (always nothing outside Windows).
std::optional<std::filesystem::path> chemin_edge();

enum class Ouverture { fenetre_edge, navigateur_par_defaut };

struct OuvertureFenetre {
  std::optional<Ouverture> ouverture;  // nothing: neither could be started
  std::string erreur;                  // the system's description when nothing started
};

// Edge in application mode when it is installed, else the default browser.
OuvertureFenetre ouvrir_fenetre_application(std::string_view adresse, const std::filesystem::path& profil);

}  // namespace kovali::plateforme
