#pragma once
// The single lock and the state it guards, shared between the owner's commands and the team
// server's threads, with the server's own bookkeeping: the snapshot served at the current
// revision and the order in which the state file and the queue log reach the disk.
#include <cstdint>
#include <memory>
#include <mutex>

#include "app/wifi_runtime.hpp"

namespace kovali {

namespace equipe {
struct SnapshotServi;
}

struct WifiStatePartage {
  std::mutex verrou;
  WifiState etat;
  // Under `verrou`: the served snapshot of the last revision a phone read, kept until the
  // revision moves.
  std::shared_ptr<const equipe::SnapshotServi> snapshot_servi;
  // The state file is written after `verrou` is released, in the order its copies were taken.
  std::uint64_t copies_etat = 0;  // under `verrou`
  // Taken before `verrou` when both are needed.
  std::mutex verrou_fichier;
  std::uint64_t copie_ecrite = 0;     // under `verrou_fichier`
  std::uint64_t sequence_ecrite = 0;  // under `verrou_fichier`: the queue log holds every line up to it
};

}  // namespace kovali
