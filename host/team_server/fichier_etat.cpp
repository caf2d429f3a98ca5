#include "team_server/fichier_etat.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <system_error>

#include "commands/nettoyer_nom.hpp"
#include "team_server/outils_json.hpp"
#include "team_server/reponse_lan.hpp"

namespace kovali::equipe {

namespace {

constexpr std::string_view NOM_FICHIER = "wifi_state.json";

class Descripteur {
 public:
  explicit Descripteur(int fd) : fd_(fd) {}
  ~Descripteur() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descripteur(const Descripteur&) = delete;
  Descripteur& operator=(const Descripteur&) = delete;
  int get() const { return fd_; }
  bool fermer() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool ecrire_tout(int fd, std::string_view contenu) {
  while (!contenu.empty()) {
    const ssize_t n = ::write(fd, contenu.data(), contenu.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    contenu.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool remplacer_atomiquement(const std::filesystem::path& cible, std::string_view contenu) {
  std::filesystem::path temporaire = cible;
  temporaire += ".tmp-" + std::to_string(::getpid());
  {
    Descripteur fd(::open(temporaire.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (fd.get() < 0) return false;
    if (!ecrire_tout(fd.get(), contenu) || ::fsync(fd.get()) != 0 || !fd.fermer()) {
      ::unlink(temporaire.c_str());
      return false;
    }
  }
  if (::rename(temporaire.c_str(), cible.c_str()) != 0) {
    ::unlink(temporaire.c_str());
    return false;
  }
  return true;
}

bool session_rechargeable(const json& session, std::uint64_t maintenant) {
  if (!session.is_object() || est_vrai(session, "revoquee")) return false;
  const auto expire = entier_non_signe(session, "expire_le_ms");
  return expire && *expire > maintenant;
}

}  // namespace

std::optional<std::filesystem::path> chemin_fichier_etat(const WifiState& etat, const DossierLocal& dossier) {
  if (!dossier) return std::nullopt;
  const auto base = dossier();
  if (!base) return std::nullopt;
  return *base / "KOVALI" / kovali::nettoyer_nom(etat.identifiant_paquet, IDENTIFIANT_PAQUET_REPLI) / NOM_FICHIER;
}

void ecrire_fichier_etat(const WifiState& etat, const DossierLocal& dossier) {
  const auto chemin = chemin_fichier_etat(etat, dossier);
  if (!chemin) return;
  std::error_code erreur;
  std::filesystem::create_directories(chemin->parent_path(), erreur);
  if (erreur) return;
  const json contenu = {
      {"applied_op_uuids", etat.applied_op_uuids}, {"revision", etat.revision}, {"sessions", etat.sessions}};
  remplacer_atomiquement(*chemin, json_compact(contenu));
}

void charger_fichier_etat(WifiState& etat, const DossierLocal& dossier, std::int64_t maintenant_ms) {
  const auto chemin = chemin_fichier_etat(etat, dossier);
  if (!chemin) return;
  std::ifstream flux(*chemin, std::ios::binary);
  if (!flux) return;
  std::stringstream contenu;
  contenu << flux.rdbuf();
  const auto lu = parser_json(contenu.str());
  if (!lu || !lu->is_object()) return;

  const std::uint64_t maintenant = ms_non_signe(maintenant_ms);
  if (const auto it = lu->find("sessions"); it != lu->end() && it->is_array()) {
    json gardees = json::array();
    for (const auto& session : *it) {
      if (session_rechargeable(session, maintenant)) gardees.push_back(session);
    }
    etat.sessions = std::move(gardees);
  }
  if (const auto it = lu->find("applied_op_uuids"); it != lu->end() && it->is_array()) {
    etat.applied_op_uuids.clear();
    for (const auto& op : *it) {
      if (op.is_string()) etat.applied_op_uuids.push_back(op.get<std::string>());
    }
  }
  if (const auto revision = entier_non_signe(*lu, "revision")) {
    if (*revision > etat.revision) etat.revision = *revision;
  }
}

}  // namespace kovali::equipe
