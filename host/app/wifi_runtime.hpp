#pragma once
// The host's managed state for the team server: created once at start-up and handed to
// every command that needs it. Everything the server knows lives in `WifiState`, guarded
// by one lock shared by the commands and every server thread.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "team_server/tables_servies.hpp"

namespace kovali {

// Names the state file's folder when no snapshot has given the interface's identifier.
inline constexpr std::string_view IDENTIFIANT_PAQUET_REPLI = "com.kovali.app";
inline constexpr std::uint16_t PORT_WIFI_DEFAUT = 47820;

struct WifiState {
  std::string app_nom = "KOVALI";
  std::string app_version = "1.2.0";
  std::string identifiant_paquet{IDENTIFIANT_PAQUET_REPLI};
  nlohmann::json comptes = nlohmann::json::array();
  nlohmann::json invitations = nlohmann::json::array();
  nlohmann::json tombstones = nlohmann::json::array();
  nlohmann::json sessions = nlohmann::json::array();
  // Accepted phone changes not yet confirmed by the owner's side, in sequence order; each also
  // has its line in the queue log (team_server/file_mutations).
  nlohmann::json mutations = nlohmann::json::array();
  // The number of each of them by op_uuid: a resent change is found without reading the queue.
  std::unordered_map<std::string, std::uint64_t> sequences_en_file;
  std::uint64_t sequence_donnee = 0;     // the last number given to a change, never reused
  std::uint64_t sequence_confirmee = 0;  // the owner's side holds every change up to it
  std::size_t octets_file = 0;           // the queue's lines, in bytes
  std::string lignes_a_ecrire;           // queue lines not yet on disk, in order
  std::uint64_t derniere_a_ecrire = 0;   // the number of the last of them
  // The state file and the queue log are read once; nothing is written over them before that.
  bool fichiers_lus = false;
  // What start-up had to keep aside, told to the owner with the server's status.
  std::vector<std::string> mis_de_cote;
  std::vector<std::string> applied_op_uuids;
  std::string ip = "127.0.0.1";
  nlohmann::json structure = nlohmann::json::object();
  // Table name -> its JSON value; an object keeps the names sorted, as served. Changed only
  // through team_server/tables_servies, which keeps their served form and each record's place.
  nlohmann::json tables = nlohmann::json::object();
  equipe::TablesServies tables_servies;
  std::uint64_t revision = 0;
  std::uint16_t port = PORT_WIFI_DEFAUT;
  // Accounts or invitations the server changed (a first access, a code used): the number the
  // change was given in the queue's order, 0 when the owner's side holds them all. Handed over
  // with every pull until the owner's side confirms up to that number.
  std::uint64_t comptes_maj = 0;
  std::uint64_t invitations_maj = 0;
};

// The state with its lock and the team server's own bookkeeping (team_server/etat_partage.hpp).
struct WifiStatePartage;

// One file of the embedded interface, decompressed, with its media type. The body is shared
// and immutable: every answer that serves it holds the one copy, none of its own.
struct FichierInterface {
  FichierInterface(std::string corps_, std::string type_media_)
      : corps(std::make_shared<const std::string>(std::move(corps_))), type_media(std::move(type_media_)) {}
  FichierInterface(std::shared_ptr<const std::string> corps_, std::string type_media_, std::string_view brotli_ = {})
      : corps(std::move(corps_)), type_media(std::move(type_media_)), brotli(brotli_) {}

  std::shared_ptr<const std::string> corps;  // never null
  std::string type_media;
  // The same body compressed with Brotli, in the executable's read-only data; empty when none.
  std::string_view brotli;
};

// Asset resolution of the embedded interface (decoded path -> file); empty when no interface is embedded.
using ResolveurInterface = std::function<std::optional<FichierInterface>(std::string_view chemin)>;

// Milliseconds since 1970-01-01 UTC; injectable so that expiry rules are tested without waiting.
using HorlogeMs = std::function<std::int64_t()>;
std::int64_t horloge_systeme_ms();

// Folder that holds per-user application state, or nothing when none can be found.
using DossierLocal = std::function<std::optional<std::filesystem::path>()>;

class WifiRuntime {
 public:
  WifiRuntime();
  ~WifiRuntime();  // stops the server and waits for its threads
  WifiRuntime(const WifiRuntime&) = delete;
  WifiRuntime& operator=(const WifiRuntime&) = delete;

  // True while the team server's accept thread must keep running; false at start.
  std::shared_ptr<std::atomic<bool>> running = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<WifiStatePartage> state;

  // Handles the server needs from its surroundings, replaceable by tests.
  ResolveurInterface interface;  // set by whoever registers the team commands
  HorlogeMs horloge_ms = horloge_systeme_ms;
  DossierLocal dossier_local;  // default: the platform's local application data folder

  // The accept thread, kept so that a restart or the end of the process waits for the
  // previous listener and its connections instead of leaving them running detached.
  std::mutex demarrage;  // serialises starts of the listener
  std::thread fil_accept;
};

}  // namespace kovali
