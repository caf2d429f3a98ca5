#pragma once
// Sockets for the browser-mode bridge and the team server: BSD sockets on Linux, Winsock on
// Windows, behind one small set of calls so that the servers themselves have no OS code.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace kovali::plateforme {

#ifdef _WIN32
using SocketNatif = std::uintptr_t;  // SOCKET
inline constexpr SocketNatif SOCKET_ABSENT = ~SocketNatif{0};
#else
using SocketNatif = int;
inline constexpr SocketNatif SOCKET_ABSENT = -1;
#endif

// Sole owner of one socket; closes it when it goes away.
class Prise {
 public:
  Prise() = default;
  explicit Prise(SocketNatif s) : s_(s) {}
  ~Prise() { fermer(); }
  Prise(Prise&& autre) noexcept : s_(std::exchange(autre.s_, SOCKET_ABSENT)) {}
  Prise& operator=(Prise&& autre) noexcept {
    if (this != &autre) {
      fermer();
      s_ = std::exchange(autre.s_, SOCKET_ABSENT);
    }
    return *this;
  }
  Prise(const Prise&) = delete;
  Prise& operator=(const Prise&) = delete;

  SocketNatif get() const { return s_; }
  bool valide() const { return s_ != SOCKET_ABSENT; }
  void fermer();

 private:
  SocketNatif s_ = SOCKET_ABSENT;
};

// The last socket error of this thread (errno, or WSAGetLastError) and what it means.
int derniere_erreur_reseau();
std::string description_erreur_reseau(int code);
bool erreur_interrompue(int code);       // retry at once
bool erreur_bloquerait(int code);        // nothing to do now on a non-blocking socket
bool erreur_adresse_utilisee(int code);  // the port is taken
bool erreur_connexion_coupee(int code);  // reset or aborted by the peer
bool erreur_descripteurs_epuises(int code);  // too many open sockets or files, for now

// A TCP or UDP IPv4 socket not inherited by child processes; invalid on failure.
Prise prise_tcp();
Prise prise_udp();

// The longest backlog of pending connections the system allows.
extern const int ATTENTE_MAXIMALE;

// Binds to ip:port (host byte order; port 0: the system chooses) and listens. A listener never
// shares its port with another live one. 0, or the socket error.
int ecouter(const Prise& prise, std::uint32_t ip, std::uint16_t port, int attente);
// Connects (blocking). 0, or the socket error.
int connecter(const Prise& prise, std::uint32_t ip, std::uint16_t port);
// The address a socket is bound to (host byte order), or nothing.
std::optional<std::pair<std::uint32_t, std::uint16_t>> adresse_locale(const Prise& prise);
// A new connection (non-blocking when asked), or an invalid one with derniere_erreur_reseau set.
Prise accepter(const Prise& ecoute, bool non_bloquante);

bool rendre_non_bloquante(SocketNatif s, bool non_bloquante);
// Read and write timeouts of a blocking socket.
void regler_delais(SocketNatif s, int delai_ms);
void sans_nagle(SocketNatif s);
void fermer_ecriture(SocketNatif s);

// Bytes received (0: the peer closed) or -1 with derniere_erreur_reseau set.
long recevoir(SocketNatif s, char* tampon, std::size_t taille);
// Bytes sent or -1; never raises a signal when the peer has gone.
long envoyer(SocketNatif s, const char* octets, std::size_t taille);

// Dotted-quad text of an IPv4 address in host byte order.
std::string texte_ipv4(std::uint32_t ip);

}  // namespace kovali::plateforme
