#pragma once
#include <cstddef>
#include <functional>

namespace kovali::plateforme {

// Runs `travail` on a new thread with a stack of `octets` and waits for it. False when that
// thread cannot be created (the work has then not run).
bool executer_avec_pile(std::size_t octets, const std::function<void()>& travail);

}  // namespace kovali::plateforme
