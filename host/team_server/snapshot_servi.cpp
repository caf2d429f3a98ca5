#include "team_server/snapshot_servi.hpp"

#include <zlib.h>

#include <array>
#include <stdexcept>

#include "app/texte.hpp"
#include "team_server/tables_servies.hpp"

namespace kovali::equipe {

namespace {

constexpr int NIVEAU_GZIP = 3;  // the shared part is large and redone at every revision: favour speed
constexpr std::string_view ENTETES_VARIE = "Vary: Accept-Encoding\r\n";

std::uint64_t fnv1a(std::string_view octets, std::uint64_t h = 14695981039346656037ULL) {
  for (const char c : octets) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ULL;
  }
  return h;
}

std::string hex(std::uint64_t valeur) {
  static constexpr char CHIFFRES[] = "0123456789abcdef";
  std::string texte(16, '0');
  for (int i = 15; i >= 0; --i, valeur >>= 4) texte[static_cast<std::size_t>(i)] = CHIFFRES[valeur & 0xF];
  return texte;
}

// Raw deflate of `octets`; `finir` closes the stream, otherwise it ends on a byte boundary
// so that another deflate stream may follow it.
std::string deflate_brut(std::string_view octets, bool finir) {
  z_stream flux{};
  if (deflateInit2(&flux, NIVEAU_GZIP, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  std::string sortie;
  sortie.resize(deflateBound(&flux, static_cast<uLong>(octets.size())) + 16);
  flux.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(octets.data()));
  flux.avail_in = static_cast<uInt>(octets.size());
  flux.next_out = reinterpret_cast<Bytef*>(sortie.data());
  flux.avail_out = static_cast<uInt>(sortie.size());
  const int resultat = deflate(&flux, finir ? Z_FINISH : Z_SYNC_FLUSH);
  const std::size_t ecrits = sortie.size() - flux.avail_out;
  deflateEnd(&flux);
  if (resultat != (finir ? Z_STREAM_END : Z_OK)) throw std::runtime_error("deflate");
  sortie.resize(ecrits);
  return sortie;
}

std::uint32_t crc(std::string_view octets) {
  return static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(octets.data()), static_cast<uInt>(octets.size())));
}

void ajouter_le32(std::string& sortie, std::uint32_t valeur) {
  for (int i = 0; i < 4; ++i) sortie.push_back(static_cast<char>((valeur >> (8 * i)) & 0xFF));
}


}  // namespace

const SnapshotServi::Comprimee& SnapshotServi::comprimee() const {
  std::call_once(une_fois_, [this] {
    comprimee_.deflate = deflate_brut(suite_json, true);
    comprimee_.crc = crc(suite_json);
  });
  return comprimee_;
}

std::uint64_t SnapshotServi::empreinte() const {
  std::call_once(empreinte_une_fois_, [this] { empreinte_ = fnv1a(suite_json); });
  return empreinte_;
}

std::shared_ptr<const SnapshotServi> snapshot_de_la_revision(WifiState& etat, CacheSnapshot& cache) {
  if (cache && cache->revision == etat.revision) return cache;
  auto servi = std::make_shared<SnapshotServi>();
  servi->revision = etat.revision;
  // Keys in ascending order after "compte"; the tables are joined from their records' texts,
  // kept as each change was made, rather than written out again.
  std::string& suite = servi->suite_json;
  suite = ",\"ok\":true,\"revision\":" + std::to_string(etat.revision);
  suite += ",\"structure\":" + json_compact(etat.structure);
  suite += ",\"tables\":" + tables_en_json(etat);
  suite += ",\"tombstones\":" + json_compact(etat.tombstones) + "}";
  cache = servi;
  return servi;
}

std::string gzip_joint(std::string_view debut, const SnapshotServi::Comprimee& suite, std::size_t taille_suite) {
  // Header: magic, deflate, no flags, no time, no extra flags, unknown system.
  static constexpr std::array<unsigned char, 10> TETE = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 0xff};
  const std::string debut_comprime = deflate_brut(debut, false);
  std::string sortie(TETE.begin(), TETE.end());
  sortie.reserve(TETE.size() + debut_comprime.size() + suite.deflate.size() + 8);
  sortie += debut_comprime;
  sortie += suite.deflate;
  ajouter_le32(sortie, static_cast<std::uint32_t>(crc32_combine(crc(debut), suite.crc, static_cast<z_off_t>(taille_suite))));
  ajouter_le32(sortie, static_cast<std::uint32_t>((debut.size() + taille_suite) & 0xFFFFFFFFU));
  return sortie;
}

bool accepte_gzip(std::string_view accept_encoding) {
  return codage_accepte(accept_encoding, "gzip") || codage_accepte(accept_encoding, "x-gzip");
}

bool etag_correspond(std::string_view if_none_match, std::string_view etag) {
  bool trouve = false;
  pour_chaque_element(if_none_match, [&](std::string_view element) {
    if (element.starts_with("W/")) element.remove_prefix(2);
    trouve = trouve || element == "*" || element == etag;
  });
  return trouve;
}

ReponseLan servir_snapshot(const SnapshotAServir& snapshot, const LanRequest& requete) {
  const SnapshotServi& commun = *snapshot.commun;
  const bool negocie = requete.accept_encoding.has_value() || requete.if_none_match.has_value();
  if (!negocie) return {200, std::string(TYPE_JSON), snapshot.debut_json + commun.suite_json};

  const bool gzip = requete.accept_encoding && accepte_gzip(*requete.accept_encoding);
  // One identity per content, distinct per encoding as a strong validator must be.
  const std::string identite = hex(commun.revision) + "-" + hex(commun.empreinte()) + "-" + hex(fnv1a(snapshot.debut_json));
  const std::string etag = "\"" + identite + (gzip ? "-gz\"" : "\"");
  const std::string etag_autre = "\"" + identite + (gzip ? "\"" : "-gz\"");
  std::string entetes = "ETag: " + etag + "\r\n" + std::string(ENTETES_VARIE);

  if (requete.if_none_match &&
      (etag_correspond(*requete.if_none_match, etag) || etag_correspond(*requete.if_none_match, etag_autre))) {
    return {304, std::string(TYPE_JSON), std::string(), std::move(entetes)};
  }
  if (!gzip) return {200, std::string(TYPE_JSON), snapshot.debut_json + commun.suite_json, std::move(entetes)};
  entetes += "Content-Encoding: gzip\r\n";
  return {200, std::string(TYPE_JSON),
          gzip_joint(snapshot.debut_json, commun.comprimee(), commun.suite_json.size()), std::move(entetes)};
}

}  // namespace kovali::equipe
