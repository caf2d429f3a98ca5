#pragma once
// The desktop window: GTK 3 + WebKitGTK 4.1 showing the embedded interface from the
// kovali:// scheme, with the command bridge as window.__KOVALI_HOTE__.
#include <functional>

#include "app/configuration.hpp"
#include "commands/table_commandes.hpp"

typedef struct _WebKitWebView WebKitWebView;

namespace kovali::fenetre {

// Called once, when the interface's first load has finished (used by the window smoke test).
using ApresChargement = std::function<void(WebKitWebView* vue)>;

// Runs the window until it closes; returns the process exit code. A failure to build it ends
// the process with the fatal start-up message.
int lancer_fenetre(const ConfigurationApplication& configuration, const commandes::TableCommandes& commandes,
                   WifiRuntime& runtime, int argc, char** argv, ApresChargement apres_chargement = {});

// Closes the window and ends lancer_fenetre.
void quitter();

}  // namespace kovali::fenetre
