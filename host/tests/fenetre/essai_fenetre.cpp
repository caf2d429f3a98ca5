// Smoke test of the real window, run under xvfb-run: the embedded interface loads from the
// kovali:// scheme, a script in the page calls the bridge and shows the answer, and a
// screenshot of the window is written. Prints one line per finding; exit 0 when all hold.
// Usage: kovali_essai_fenetre <capture.png> [runs expected so far in this profile]
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <iostream>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app/configuration.hpp"
#include "app/interface_embarquee.hpp"
#include "app/wifi_runtime.hpp"
#include "commands/table_commandes.hpp"
#include "window/fenetre.hpp"

namespace {

std::string capture;
int lancements_attendus = 1;
int code_sortie = 1;

// Runs in the page, as the interface would: a save through the bridge, a refused call, and
// the facts the interface depends on (secure context, IndexedDB). The answer is drawn on the
// page so that the screenshot shows it.
constexpr const char* SCRIPT_ESSAI = R"JS(
  const hote = window.__KOVALI_HOTE__;
  const chemin = await hote.invoke('enregistrer_fichier_local', {
    dossierApp: 'KOVALI Moziba Pro', nomFichier: 'essai fenêtre.txt', contenuBase64: 'Qm9uam91ciA=', ouvrirApres: false });
  let refus = '';
  try { await hote.invoke('enregistrer_fichier_local', {
    dossierApp: 'KOVALI', nomFichier: 'x', contenuBase64: 'TWE*', ouvrirApres: false }); }
  catch (e) { refus = String(e); }
  // Counts the runs in IndexedDB: a second run in the same profile must find the first.
  const lancements = await new Promise((ok, ko) => {
    const r = indexedDB.open('essai-fenetre', 1);
    r.onupgradeneeded = () => r.result.createObjectStore('t');
    r.onerror = () => ko('IndexedDB : ' + r.error);
    r.onsuccess = () => {
      const t = r.result.transaction('t', 'readwrite');
      const magasin = t.objectStore('t');
      const lu = magasin.get('lancements');
      lu.onsuccess = () => { const n = (lu.result ?? 0) + 1; magasin.put(n, 'lancements'); t.oncomplete = () => ok(n); };
      t.onerror = () => ko('IndexedDB : ' + t.error);
    };
  });
  const bandeau = document.createElement('div');
  bandeau.setAttribute('style', 'position:fixed;left:0;right:0;bottom:0;z-index:99999;padding:12px;' +
    'background:#1D3F91;color:#fff;font:15px sans-serif');
  bandeau.textContent = 'Pont : ' + chemin + ' · refus : ' + refus;
  document.body.appendChild(bandeau);
  // Every style sheet of the page was accepted (a wrong media type leaves it empty).
  const styles = [...document.querySelectorAll('link[rel=stylesheet]')].every((l) => l.sheet && l.sheet.cssRules.length > 0);
  return JSON.stringify({ chemin, refus, lancements, styles, securise: window.isSecureContext,
    subtle: typeof crypto.subtle === 'object', titre: document.title, origine: location.origin });
)JS";

// The bridge answered what the commands do, in a secure context with working IndexedDB.
bool verifier(const char* texte) {
  const auto r = nlohmann::json::parse(texte, nullptr, false);
  if (r.is_discarded()) return false;
  const std::string chemin = r.value("chemin", "");
  const std::string fin = "/KOVALI Moziba Pro/essai fenêtre.txt";
  std::ifstream fichier(chemin, std::ios::binary);
  std::string contenu((std::istreambuf_iterator<char>(fichier)), std::istreambuf_iterator<char>());
  const bool ok = chemin.size() > fin.size() && chemin.compare(chemin.size() - fin.size(), fin.size(), fin) == 0 &&
                  contenu == "Bonjour " && r.value("refus", "") == "Caractère base64 invalide" &&
                  r.value("securise", false) && r.value("styles", false) && r.value("subtle", false) && r.value("titre", "").rfind("KOVALI Moziba Pro", 0) == 0 &&
                  r.value("origine", "") == "kovali://app" && r.value("lancements", 0) == lancements_attendus;
  std::cout << "lancements : " << r.value("lancements", 0) << std::endl;
  if (!ok) std::cout << "vérification : ÉCHEC" << std::endl;
  return ok;
}

void capture_prise(GObject* source, GAsyncResult* resultat, gpointer) {
  GError* erreur = nullptr;
  cairo_surface_t* image = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), resultat, &erreur);
  if (image == nullptr) {
    std::cout << "capture : échec " << (erreur != nullptr ? erreur->message : "") << std::endl;
    code_sortie = 1;
  } else {
    const auto statut = cairo_surface_write_to_png(image, capture.c_str());
    std::cout << "capture : " << capture << (statut == CAIRO_STATUS_SUCCESS ? "" : " (échec d'écriture)") << std::endl;
    if (statut != CAIRO_STATUS_SUCCESS) code_sortie = 1;
    cairo_surface_destroy(image);
  }
  if (erreur != nullptr) g_error_free(erreur);
  kovali::fenetre::quitter();
}

void script_termine(GObject* source, GAsyncResult* resultat, gpointer) {
  GError* erreur = nullptr;
  JSCValue* valeur = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), resultat, &erreur);
  if (valeur == nullptr) {
    std::cout << "script : échec " << (erreur != nullptr ? erreur->message : "") << std::endl;
    if (erreur != nullptr) g_error_free(erreur);
    code_sortie = 1;
  } else {
    char* texte = jsc_value_to_string(valeur);
    std::cout << "réponse : " << texte << std::endl;
    code_sortie = verifier(texte) ? 0 : 1;
    g_free(texte);
    g_object_unref(valeur);
  }
  // Let the banner paint before the screenshot.
  g_timeout_add(300, [](gpointer vue) -> gboolean {
    webkit_web_view_get_snapshot(WEBKIT_WEB_VIEW(vue), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE,
                                 nullptr, capture_prise, nullptr);
    return G_SOURCE_REMOVE;
  }, source);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage : kovali_essai_fenetre <capture.png> [lancements]\n";
    return 2;
  }
  capture = argv[1];
  if (argc > 2) lancements_attendus = std::atoi(argv[2]);
  kovali::WifiRuntime runtime;
  const auto configuration = kovali::configuration_ou_arret();
  const auto commandes = kovali::commandes::construire_table_commandes();
  // A window that never loads must not hang the test suite.
  g_timeout_add_seconds(60, [](gpointer) -> gboolean {
    std::cout << "délai dépassé : l'interface ne s'est pas chargée" << std::endl;
    code_sortie = 1;
    kovali::fenetre::quitter();
    return G_SOURCE_REMOVE;
  }, nullptr);
  kovali::fenetre::lancer_fenetre(configuration, commandes, runtime, argc, argv, [](WebKitWebView* vue) {
    std::cout << "chargée : " << webkit_web_view_get_uri(vue) << std::endl;
    webkit_web_view_call_async_javascript_function(vue, SCRIPT_ESSAI, -1, nullptr, nullptr, nullptr, nullptr,
                                                   script_termine, nullptr);
  });
  return code_sortie;
}
