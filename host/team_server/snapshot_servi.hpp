#pragma once
// The served snapshot, built once per revision: its shared JSON (everything but the phone's own
// account), its compressed form made once on first demand, and the validator and gzip
// negotiation of GET /api/wifi/snapshot.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/wifi_runtime.hpp"
#include "team_server/reponse_lan.hpp"
#include "team_server/requete_lan.hpp"

namespace kovali::equipe {

// What every phone is served at one revision, after its own account.
struct SnapshotServi {
  std::uint64_t revision = 0;
  std::string suite_json;  // ",\"ok\":true,\"revision\":…,\"tombstones\":[…]}"
  // A hash of `suite_json`, for the validator; worked out once, by the first request that
  // needs it, after the lock.
  std::uint64_t empreinte() const;

  // Raw deflate of `suite_json` with its CRC-32; made once, by the first request that wants it.
  struct Comprimee {
    std::string deflate;
    std::uint32_t crc = 0;
  };
  const Comprimee& comprimee() const;

 private:
  mutable std::once_flag une_fois_;
  mutable Comprimee comprimee_;
  mutable std::once_flag empreinte_une_fois_;
  mutable std::uint64_t empreinte_ = 0;
};

// The served snapshot of the last revision a phone read, kept until the revision moves.
using CacheSnapshot = std::shared_ptr<const SnapshotServi>;

// The served snapshot of the state's revision; serialised again only when the revision moved
// since the one `cache` holds. Expects the state lock to be held (it guards `cache` too).
std::shared_ptr<const SnapshotServi> snapshot_de_la_revision(WifiState& etat, CacheSnapshot& cache);

// Everything one phone's answer needs, taken under the lock and finished after it.
struct SnapshotAServir {
  std::shared_ptr<const SnapshotServi> commun;
  std::string debut_json;  // "{\"compte\":…"
};

// The 200 answer, or a 304 without body when `If-None-Match` names its validator; compressed
// with gzip when `Accept-Encoding` accepts it. A request with neither header gets the plain JSON.
ReponseLan servir_snapshot(const SnapshotAServir& snapshot, const LanRequest& requete);

// A gzip member whose deflate data is `debut` compressed now followed by `suite` made earlier.
std::string gzip_joint(std::string_view debut, const SnapshotServi::Comprimee& suite, std::size_t taille_suite);

// True when the Accept-Encoding value accepts gzip (a q of 0 refuses it).
bool accepte_gzip(std::string_view accept_encoding);
// True when the If-None-Match value names `etag` (weak comparison) or is "*".
bool etag_correspond(std::string_view if_none_match, std::string_view etag);

}  // namespace kovali::equipe
