// Build-time generator: compresses every file of the built interface with Brotli and writes a
// C++ source holding the table (identical bodies stored once), plus a JSON line of sizes.
// Usage: generer_actifs <interface folder> <output .cpp> <output sizes .json> [--sans-compression]
// --sans-compression (a target without a Brotli decoder) stores the bodies as they are, in a
// <output .cpp>.bin beside the source that the assembler includes (.incbin): megabytes of string
// literals would cost the compiler far more than the assembler's copy.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <brotli/encode.h>

namespace fs = std::filesystem;

namespace {

std::string lire(const fs::path& chemin) {
  std::ifstream flux(chemin, std::ios::binary);
  std::ostringstream contenu;
  contenu << flux.rdbuf();
  return contenu.str();
}

std::string compresser(const std::string& brut) {
  std::size_t taille = BrotliEncoderMaxCompressedSize(brut.size());
  if (taille == 0) taille = brut.size() + 1024;
  std::string sortie(taille, '\0');
  const auto ok = BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, brut.size(),
                                        reinterpret_cast<const std::uint8_t*>(brut.data()), &taille,
                                        reinterpret_cast<std::uint8_t*>(sortie.data()));
  if (!ok) throw std::runtime_error("compression Brotli impossible");
  sortie.resize(taille);
  return sortie;
}

// A string literal that keeps printable ASCII as is and writes every other byte as a
// three-digit octal escape, so that no escape can swallow the next character.
void ecrire_litteral(std::ostream& sortie, const std::string& octets) {
  sortie << '"';
  std::size_t colonne = 0;
  for (unsigned char c : octets) {
    if (colonne >= 120) {
      sortie << "\"\n\"";
      colonne = 0;
    }
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
      sortie << static_cast<char>(c);
      ++colonne;
    } else {
      const char chiffres[] = {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
                               static_cast<char>('0' + (c & 7))};
      sortie.write(chiffres, 4);
      colonne += 4;
    }
  }
  sortie << '"';
}

// A GNU assembler string: only the quote and the backslash need escaping; a line break cannot
// be written in one.
std::string chaine_assembleur(const std::string& texte) {
  std::string sortie = "\"";
  for (char c : texte) {
    if (c == '\n' || c == '\r') throw std::runtime_error("chemin inutilisable par l'assembleur : " + texte);
    if (c == '"' || c == '\\') sortie += '\\';
    sortie += c;
  }
  return sortie + '"';
}

void ecrire(const fs::path& chemin, const std::string& contenu) {
  std::ofstream flux(chemin, std::ios::binary | std::ios::trunc);
  flux << contenu;
  if (!flux) throw std::runtime_error("écriture impossible : " + chemin.string());
}

}  // namespace

int main(int argc, char** argv) {
  // --sans-compression: for a target without a Brotli decoder (the Windows cross-build).
  const bool sans_compression = argc == 5 && std::string_view(argv[4]) == "--sans-compression";
  if (argc != 4 && !sans_compression) {
    std::cerr << "usage : generer_actifs <dossier interface> <sortie.cpp> <tailles.json> [--sans-compression]\n";
    return 2;
  }
  try {
    const fs::path dossier = argv[1];
    std::vector<std::pair<std::string, fs::path>> fichiers;
    if (fs::is_directory(dossier)) {
      for (const auto& entree : fs::recursive_directory_iterator(dossier)) {
        if (!entree.is_regular_file()) continue;
        fichiers.emplace_back("/" + fs::relative(entree.path(), dossier).generic_string(), entree.path());
      }
    }
    std::sort(fichiers.begin(), fichiers.end());

    std::map<std::string, std::size_t> index_par_contenu;
    std::vector<std::string> corps_compresses;
    std::vector<std::tuple<std::string, std::size_t, std::size_t>> entrees;  // path, body, size
    std::uint64_t total_brut = 0, total_compresse = 0;
    for (const auto& [chemin, fichier] : fichiers) {
      std::string brut = lire(fichier);
      auto [position, nouveau] = index_par_contenu.try_emplace(brut, corps_compresses.size());
      if (nouveau) {
        corps_compresses.push_back(sans_compression ? brut : compresser(brut));
        total_brut += brut.size();
        total_compresse += corps_compresses.back().size();
      }
      entrees.emplace_back(chemin, position->second, brut.size());
    }

    std::ostringstream source;
    source << "// Generated at build time from the built interface. Do not edit.\n"
              "#include \"app/interface_embarquee.hpp\"\n\n";
    // Where each body starts: in the side file (--sans-compression) or as a literal of its own.
    std::vector<std::string> debuts;
    if (sans_compression) {
      std::string octets;
      for (const auto& corps : corps_compresses) {
        debuts.push_back("kovali_actifs_corps + " + std::to_string(octets.size()));
        octets += corps;
      }
      const fs::path fichier_corps = fs::absolute(fs::path(argv[2]).concat(".bin"));
      ecrire(fichier_corps, octets);
      // One byte more, so that the array is never empty.
      source << "#ifdef _WIN32\n#define KOVALI_SECTION_ACTIFS \".section .rdata,\\\"dr\\\"\\n\"\n#else\n"
                "#define KOVALI_SECTION_ACTIFS \".section .rodata\\n\"\n#endif\n"
                "asm(KOVALI_SECTION_ACTIFS\n    ";
      ecrire_litteral(source, "kovali_actifs_corps:\n.incbin " + chaine_assembleur(fichier_corps.string()) +
                                  "\n.byte 0\n.text\n");
      source << ");\nextern \"C\" const char kovali_actifs_corps[" << octets.size() + 1 << "];\n\n";
    }
    source << "namespace kovali {\nnamespace {\n";
    if (!sans_compression) {
      for (std::size_t i = 0; i < corps_compresses.size(); ++i) {
        source << "constexpr char corps_" << i << "[] =\n";
        ecrire_litteral(source, corps_compresses[i]);
        source << ";\n";
        debuts.push_back("corps_" + std::to_string(i));
      }
    }
    source << "constexpr EntreeActif entrees[] = {\n";
    for (const auto& [chemin, corps, taille] : entrees) {
      source << "    {";
      ecrire_litteral(source, chemin);
      source << ", {" << debuts[corps] << ", " << corps_compresses[corps].size() << "}, " << taille << "},\n";
    }
    if (entrees.empty()) source << "    {\"\", {}, 0},\n";
    source << "};\n}  // namespace\n\nTableActifs table_interface_embarquee() {\n  return TableActifs(entrees, "
           << entrees.size() << ");\n}\n\n}  // namespace kovali\n";
    ecrire(argv[2], source.str());

    std::ostringstream tailles;
    tailles << "{\"fichiers\":" << entrees.size() << ",\"corps_distincts\":" << corps_compresses.size()
            << ",\"octets_non_compresses\":" << total_brut << ",\"octets_compresses\":" << total_compresse << "}\n";
    ecrire(argv[3], tailles.str());
  } catch (const std::exception& e) {
    std::cerr << "generer_actifs : " << e.what() << '\n';
    return 1;
  }
  return 0;
}
