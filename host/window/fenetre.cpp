#include "window/fenetre.hpp"

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include "app/descripteur.hpp"
#include "app/interface_embarquee.hpp"
#include "app/texte.hpp"
#include "app/wifi_runtime.hpp"
#include "platform/donnees_locales.hpp"

namespace kovali::fenetre {

namespace {

// Owners of GLib, GObject and WebKit values: each is released by its own function.
template <auto Liberer>
struct Liberateur {
  template <typename T>
  void operator()(T* valeur) const {
    if (valeur != nullptr) Liberer(valeur);
  }
};
template <typename T>
using Ref = std::unique_ptr<T, Liberateur<g_object_unref>>;
using ErreurG = std::unique_ptr<GError, Liberateur<g_error_free>>;
using OctetsG = std::unique_ptr<GBytes, Liberateur<g_bytes_unref>>;
using TexteG = std::unique_ptr<char, Liberateur<g_free>>;
using ScriptUtilisateur = std::unique_ptr<WebKitUserScript, Liberateur<webkit_user_script_unref>>;
using ReponseScript = std::unique_ptr<WebKitScriptMessageReply, Liberateur<webkit_script_message_reply_unref>>;

// Bridge calls run on worker threads; the window waits for them before the commands and the
// runtime they use go away.
class AppelsEnCours {
 public:
  void commencer() {
    std::lock_guard verrou(mutex_);
    ++nombre_;
  }
  // Notified under the lock: once the count reaches zero the waiter may return and destroy this
  // object, so the condition must not be touched after the lock is released.
  void finir() {
    std::lock_guard verrou(mutex_);
    if (--nombre_ == 0) fini_.notify_all();
  }
  void attendre_la_fin() {
    std::unique_lock verrou(mutex_);
    fini_.wait(verrou, [this] { return nombre_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable fini_;
  std::size_t nombre_ = 0;
};

struct ContexteFenetre {
  const ConfigurationApplication* configuration;
  const commandes::TableCommandes* commandes;
  WifiRuntime* runtime;
  ApresChargement apres_chargement;
  bool charge = false;
  AppelsEnCours appels;
};

// The page-side half of the bridge: the message handler answers every call with the JSON
// envelope {"ok":…}, turned here into a resolved value or a rejection with the French text.
constexpr std::string_view SCRIPT_PONT = R"JS((() => {
  const canal = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kovali;
  if (!canal) return;
  const invoke = async (commande, args) => {
    const texte = await canal.postMessage(JSON.stringify({ commande, arguments: args ?? {} }));
    const reponse = JSON.parse(texte);
    if (reponse.ok === true) return reponse.resultat;
    throw reponse.erreur;
  };
  Object.defineProperty(window, '__KOVALI_HOTE__', {
    value: Object.freeze({ invoke }), writable: false, configurable: false,
  });
})();)JS";

using CorpsPartage = std::shared_ptr<const std::string>;
void liberer_texte(gpointer corps) { std::unique_ptr<CorpsPartage>(static_cast<CorpsPartage*>(corps)); }

void servir_schema(WebKitURISchemeRequest* requete, gpointer donnees) {
  const auto* contexte = static_cast<ContexteFenetre*>(donnees);
  // The engine hands the path as it appears in the address: decoded here, once.
  const char* chemin = webkit_uri_scheme_request_get_path(requete);
  auto fichier = resoudre_actif(contexte->configuration->interface,
                                decoder_pourcent(chemin != nullptr ? chemin : "/", Plus::litteral));
  if (!fichier) {
    const ErreurG erreur(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Interface absente de cet exécutable."));
    webkit_uri_scheme_request_finish_error(requete, erreur.get());
    return;
  }
  const bool html = est_html(*fichier);
  // The bytes hold a share of the body, no copy; they let it go when the engine is done.
  auto contenu = std::make_unique<CorpsPartage>(fichier->corps);
  const OctetsG octets(
      g_bytes_new_with_free_func((*contenu)->data(), (*contenu)->size(), liberer_texte, contenu.get()));
  contenu.release();  // owned by `octets` from here on
  Ref<GInputStream> flux(g_memory_input_stream_new_from_bytes(octets.get()));
  const auto taille = static_cast<gint64>(g_bytes_get_size(octets.get()));
  Ref<WebKitURISchemeResponse> reponse(webkit_uri_scheme_response_new(flux.get(), taille));
  // WebKit wants the bare type here; with nosniff, "text/css; charset=utf-8" would not count as a style sheet.
  const std::string type = fichier->type_media.substr(0, fichier->type_media.find(';'));
  webkit_uri_scheme_response_set_content_type(reponse.get(), type.c_str());
  SoupMessageHeaders* entetes = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(entetes, "Content-Type", fichier->type_media.c_str());
  soup_message_headers_append(entetes, "X-Content-Type-Options", "nosniff");
  if (html) {
    soup_message_headers_append(entetes, "Content-Security-Policy", contexte->configuration->politique_securite.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(reponse.get(), entetes);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(requete, reponse.get());
}

// One bridge call, carried to a worker thread so that a long save never freezes the window.
struct AppelPont {
  ContexteFenetre* contexte;
  std::string message;
  ReponseScript reponse;
  Ref<JSCContext> js;
  std::string enveloppe;
};

void liberer_appel(gpointer appel) { std::unique_ptr<AppelPont>(static_cast<AppelPont*>(appel)); }

// Counts the call from its arrival to the end of its command, on whichever thread ends it.
struct FinAppel {
  AppelsEnCours& appels;
  ~FinAppel() { appels.finir(); }
};

void executer_appel(GTask* tache, gpointer, gpointer donnees, GCancellable*) {
  auto* appel = static_cast<AppelPont*>(donnees);
  const FinAppel fin{appel->contexte->appels};
  const auto requete = nlohmann::json::parse(appel->message, nullptr, false);
  nlohmann::json enveloppe;
  if (requete.is_discarded() || !requete.is_object() || !requete.contains("commande") || !requete["commande"].is_string()) {
    enveloppe = {{"ok", false}, {"erreur", "Appel de l'hôte mal formé."}};
  } else {
    enveloppe = appel->contexte->commandes
                    ->appeler(requete["commande"].get<std::string>(), requete.value("arguments", nlohmann::json::object()),
                              *appel->contexte->runtime)
                    .enveloppe();
  }
  appel->enveloppe = enveloppe.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  g_task_return_boolean(tache, TRUE);
}

void repondre_appel(GObject*, GAsyncResult* resultat, gpointer) {
  auto* appel = static_cast<AppelPont*>(g_task_get_task_data(G_TASK(resultat)));
  Ref<JSCValue> valeur(jsc_value_new_string(appel->js.get(), appel->enveloppe.c_str()));
  webkit_script_message_reply_return_value(appel->reponse.get(), valeur.get());
}

gboolean recevoir_appel(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reponse, gpointer donnees) {
  auto* contexte = static_cast<ContexteFenetre*>(donnees);
  const TexteG texte(jsc_value_is_string(message) ? jsc_value_to_string(message) : nullptr);
  auto appel = std::make_unique<AppelPont>(AppelPont{contexte, texte ? texte.get() : "",
                                                     ReponseScript(webkit_script_message_reply_ref(reponse)),
                                                     Ref<JSCContext>(JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))),
                                                     {}});
  Ref<GTask> tache(g_task_new(nullptr, nullptr, repondre_appel, nullptr));
  g_task_set_task_data(tache.get(), appel.release(), liberer_appel);
  contexte->appels.commencer();
  g_task_run_in_thread(tache.get(), executer_appel);
  return TRUE;
}

// Only the embedded interface is shown in the window; links elsewhere go through
// ouvrir_url_externe, never through a navigation.
gboolean decider(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string_view adresse = uri != nullptr ? uri : "";
  const std::string origine = std::string(descripteur::ORIGINE_INTERFACE) + "/";
  const bool interne = adresse.substr(0, origine.size()) == origine || adresse.substr(0, 5) == "blob:" ||
                       adresse.substr(0, 5) == "data:" || adresse == "about:blank" || adresse == "about:srcdoc";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || !interne) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

void chargement_change(WebKitWebView* vue, WebKitLoadEvent evenement, gpointer donnees) {
  auto* contexte = static_cast<ContexteFenetre*>(donnees);
  if (evenement != WEBKIT_LOAD_FINISHED || contexte->charge) return;
  contexte->charge = true;
  if (contexte->apres_chargement) contexte->apres_chargement(vue);
}

// Per-user folder that keeps IndexedDB and local storage across restarts.
std::filesystem::path dossier_donnees_vue() {
  const auto base = plateforme::dossier_donnees_locales().value_or(std::filesystem::path(g_get_user_data_dir()));
  return base / std::string(descripteur::IDENTIFIANT_APPLICATION) / "webview";
}

[[noreturn]] void arret_fatal(std::string_view detail) {
  std::cerr << ERREUR_DEMARRAGE << " : " << detail << std::endl;
  std::exit(1);
}

}  // namespace

void quitter() { gtk_main_quit(); }

int lancer_fenetre(const ConfigurationApplication& configuration, const commandes::TableCommandes& commandes,
                   WifiRuntime& runtime, int argc, char** argv, ApresChargement apres_chargement) {
  if (!gtk_init_check(&argc, &argv)) {
    arret_fatal("aucun affichage disponible (lancez « kovali --navigateur » pour utiliser un navigateur).");
  }
  ContexteFenetre contexte{&configuration, &commandes, &runtime, std::move(apres_chargement), false, {}};

  const auto donnees = dossier_donnees_vue();
  const auto cache = donnees / "cache";
  Ref<WebKitWebsiteDataManager> gestionnaire(webkit_website_data_manager_new(
      "base-data-directory", donnees.c_str(), "base-cache-directory", cache.c_str(), nullptr));
  Ref<WebKitWebContext> web(webkit_web_context_new_with_website_data_manager(gestionnaire.get()));
  if (!web) arret_fatal("contexte web indisponible.");
  const std::string schema(descripteur::SCHEMA_INTERFACE);
  webkit_web_context_register_uri_scheme(web.get(), schema.c_str(), servir_schema, &contexte, nullptr);
  auto* securite = webkit_web_context_get_security_manager(web.get());
  webkit_security_manager_register_uri_scheme_as_secure(securite, schema.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(securite, schema.c_str());

  Ref<WebKitUserContentManager> contenu(webkit_user_content_manager_new());
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(contenu.get(), "kovali", nullptr)) {
    arret_fatal("canal de commandes indisponible.");
  }
  g_signal_connect(contenu.get(), "script-message-with-reply-received::kovali", G_CALLBACK(recevoir_appel), &contexte);
  const std::string script(SCRIPT_PONT);
  const ScriptUtilisateur pont(webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  webkit_user_content_manager_add_script(contenu.get(), pont.get());

  GtkWidget* fenetre = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(fenetre, std::string(descripteur::ETIQUETTE_FENETRE).c_str());
  gtk_window_set_title(GTK_WINDOW(fenetre), std::string(descripteur::TITRE_FENETRE).c_str());
  gtk_window_set_default_size(GTK_WINDOW(fenetre), descripteur::LARGEUR_INITIALE, descripteur::HAUTEUR_INITIALE);
  GdkGeometry minimum{};
  minimum.min_width = descripteur::LARGEUR_MINIMALE;
  minimum.min_height = descripteur::HAUTEUR_MINIMALE;
  gtk_window_set_geometry_hints(GTK_WINDOW(fenetre), nullptr, &minimum, GDK_HINT_MIN_SIZE);
  g_signal_connect(fenetre, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* vue = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web.get(), "user-content-manager",
                                           contenu.get(), nullptr));
  g_signal_connect(vue, "decide-policy", G_CALLBACK(decider), nullptr);
  g_signal_connect(vue, "load-changed", G_CALLBACK(chargement_change), &contexte);
  gtk_container_add(GTK_CONTAINER(fenetre), vue);
  const std::string accueil = std::string(descripteur::ORIGINE_INTERFACE) + "/" + std::string(descripteur::CONTENU_FENETRE);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(vue), accueil.c_str());
  gtk_widget_show_all(fenetre);
  gtk_main();
  // A save still running finishes before the commands and the runtime are destroyed.
  contexte.appels.attendre_la_fin();
  return 0;
}

}  // namespace kovali::fenetre
