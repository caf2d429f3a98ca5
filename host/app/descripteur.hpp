#pragma once
// Constant facts about the program, fixed at build time; the interface carries the same
// identifier in its own descriptor.
#include <string_view>

namespace kovali::descripteur {

inline constexpr std::string_view NOM_PRODUIT = "KOVALI Moziba Pro";
inline constexpr std::string_view IDENTIFIANT_APPLICATION = "com.kovali.moziba_pro";
inline constexpr std::string_view ETIQUETTE_FENETRE = "main";
inline constexpr std::string_view TITRE_FENETRE = "KOVALI Moziba Pro";
inline constexpr int LARGEUR_INITIALE = 1200;
inline constexpr int HAUTEUR_INITIALE = 800;
inline constexpr int LARGEUR_MINIMALE = 360;
inline constexpr int HAUTEUR_MINIMALE = 560;
inline constexpr std::string_view CONTENU_FENETRE = "index.html";

// Scheme and host under which the window loads the embedded interface.
inline constexpr std::string_view SCHEMA_INTERFACE = "kovali";
inline constexpr std::string_view ORIGINE_INTERFACE = "kovali://app";

// Content security policy of every HTML document served from the embedded interface.
// The window's bridge travels through a script message handler, so the only shell origin
// a page may connect to is the interface's own; the local HTTP origins cover browser mode
// and the team server. 'wasm-unsafe-eval' lets the credential derivation compile its WebAssembly
// module where WebCrypto is missing; default-src is the scripts' policy, there being no script-src.
inline constexpr std::string_view POLITIQUE_SECURITE =
    "default-src 'self' 'unsafe-inline' 'unsafe-eval' 'wasm-unsafe-eval' data: blob:; "
    "img-src 'self' data: blob:; "
    "font-src 'self' data:; "
    "connect-src 'self' kovali://app http://127.0.0.1:* http://localhost:*";

}  // namespace kovali::descripteur
