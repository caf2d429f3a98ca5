#include "commands/table_commandes.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "commands/sauvegardes_auto.hpp"
#include "commands/services_fichiers.hpp"
#include "team_server/commandes_equipe.hpp"

namespace kovali::commandes {

namespace {

bool a_le_type(const nlohmann::json& valeur, TypeArgument type) {
  switch (type) {
    case TypeArgument::texte:
      return valeur.is_string();
    case TypeArgument::booleen:
      return valeur.is_boolean();
    case TypeArgument::entier_u16:
      if (valeur.is_number_unsigned()) return valeur.get<std::uint64_t>() <= std::numeric_limits<std::uint16_t>::max();
      if (valeur.is_number_integer()) {
        const auto n = valeur.get<std::int64_t>();
        return n >= 0 && n <= std::numeric_limits<std::uint16_t>::max();
      }
      return false;
    case TypeArgument::entier_naturel:
      return valeur.is_number_unsigned() || (valeur.is_number_integer() && valeur.get<std::int64_t>() >= 0);
  }
  return false;
}

std::string_view description(TypeArgument type) {
  switch (type) {
    case TypeArgument::texte:
      return "un texte";
    case TypeArgument::booleen:
      return "un booléen (true ou false)";
    case TypeArgument::entier_u16:
      return "un nombre entier de 0 à 65535";
    case TypeArgument::entier_naturel:
      return "un nombre entier positif ou nul";
  }
  return "";
}

}  // namespace

nlohmann::json Reponse::enveloppe() const {
  if (issue == Issue::reussie) return {{"ok", true}, {"resultat", resultat}};
  return {{"ok", false}, {"erreur", erreur}};
}

int Reponse::statut_http() const {
  switch (issue) {
    case Issue::reussie:
      return 200;
    case Issue::echouee:
      return 422;
    case Issue::refusee:
      return 400;
  }
  return 500;
}

void TableCommandes::enregistrer(Commande commande) {
  if (trouver(commande.nom) != nullptr) throw std::logic_error("commande enregistrée deux fois : " + commande.nom);
  commandes_.push_back(std::move(commande));
}

const Commande* TableCommandes::trouver(std::string_view nom) const {
  const auto it = std::find_if(commandes_.begin(), commandes_.end(), [&](const Commande& c) { return c.nom == nom; });
  return it == commandes_.end() ? nullptr : &*it;
}

std::vector<std::string> TableCommandes::noms() const {
  std::vector<std::string> r;
  for (const auto& c : commandes_) r.push_back(c.nom);
  return r;
}

std::string verifier_arguments(const Commande& commande, const nlohmann::json& arguments) {
  if (!arguments.is_object() && !arguments.is_null()) {
    return "Les arguments de la commande « " + commande.nom + " » doivent être un objet JSON.";
  }
  for (const auto& attendu : commande.arguments) {
    if (arguments.is_null() || !arguments.contains(attendu.nom)) {
      return "Argument « " + attendu.nom + " » manquant pour la commande « " + commande.nom + " ».";
    }
    if (!a_le_type(arguments.at(attendu.nom), attendu.type)) {
      return "Argument « " + attendu.nom + " » de la commande « " + commande.nom + " » : " +
             std::string(description(attendu.type)) + " est attendu.";
    }
  }
  return {};
}

Reponse TableCommandes::appeler(std::string_view nom, const nlohmann::json& arguments, WifiRuntime& runtime) const {
  const Commande* commande = trouver(nom);
  if (commande == nullptr) return {Issue::refusee, nullptr, "Commande inconnue : « " + std::string(nom) + " »."};
  if (auto refus = verifier_arguments(*commande, arguments); !refus.empty()) return {Issue::refusee, nullptr, refus};
  try {
    const nlohmann::json vide = nlohmann::json::object();
    auto r = commande->executer(arguments.is_null() ? vide : arguments, runtime);
    if (r.ok()) return {Issue::reussie, std::move(r).valeur(), {}};
    return {Issue::echouee, nullptr, r.erreur()};
  } catch (const std::exception& e) {
    return {Issue::echouee, nullptr, std::string("Erreur interne de l'hôte : ") + e.what()};
  }
}

TableCommandes construire_table_commandes() {
  TableCommandes table;
  enregistrer_commandes_fichiers(table);
  enregistrer_commandes_sauvegardes_auto(table);
  equipe::enregistrer_commandes_equipe(table);
  return table;
}

}  // namespace kovali::commandes
