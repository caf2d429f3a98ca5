#pragma once
// What the HTTP core asks of a route table: the team server's and the owner's bridge are two.
#include <cstddef>
#include <functional>
#include <optional>
#include <variant>

#include "team_server/reponse_lan.hpp"
#include "team_server/requete_lan.hpp"

namespace kovali::equipe {

struct TableRoutes {
  // Once the head is read, before anything is kept for the body: a refusal to give at once,
  // or the body's length to read. Empty: the length the head announced (capped by the reader).
  std::function<std::variant<ReponseLan, std::size_t>(const LanRequest& tete)> examiner;
  // An answer that costs no wait, given by the loop itself; empty, or nothing: the pool answers.
  std::function<std::optional<ReponseLan>(const LanRequest&)> sans_attendre;
  // The answer, on one of the pool's threads; the request is the table's.
  std::function<ReponseLan(LanRequest)> repondre;
};

}  // namespace kovali::equipe
