#pragma once
// Sockets for the browser-mode bridge and the team server: BSD sockets on Linux, Winsock on
// Windows, behind one small set of calls so that the servers themselves have no OS code.
// Every socket is owned by a DescripteurFichier.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/descripteur_fichier.hpp"

namespace kovali::plateforme {

// The last socket error of this thread (errno, or WSAGetLastError) and what it means.
int derniere_erreur_reseau();
std::string description_erreur_reseau(int code);
bool erreur_interrompue(int code);           // retry at once
bool erreur_bloquerait(int code);            // nothing to do now on a non-blocking socket
bool erreur_adresse_utilisee(int code);      // the port is taken
bool erreur_connexion_coupee(int code);      // reset or aborted by the peer
bool erreur_descripteurs_epuises(int code);  // too many open sockets or files, for now

// A TCP or UDP IPv4 socket not inherited by child processes; invalid on failure.
DescripteurFichier prise_tcp();
DescripteurFichier prise_udp();

// The longest backlog of pending connections the system allows.
extern const int ATTENTE_MAXIMALE;

// Binds to ip:port (host byte order; port 0: the system chooses) and listens. A listener never
// shares its port with another live one. 0, or the socket error.
int ecouter(const DescripteurFichier& prise, std::uint32_t ip, std::uint16_t port, int attente);
// Connects (blocking). 0, or the socket error.
int connecter(const DescripteurFichier& prise, std::uint32_t ip, std::uint16_t port);
// The address a socket is bound to (host byte order), or nothing.
std::optional<std::pair<std::uint32_t, std::uint16_t>> adresse_locale(const DescripteurFichier& prise);
// The IPv4 address of a connected socket's peer (host byte order), or nothing.
std::optional<std::pair<std::uint32_t, std::uint16_t>> adresse_distante(const DescripteurFichier& prise);
// A new connection (non-blocking when asked), or an invalid one with derniere_erreur_reseau set.
// `adresse_pair`, when given, receives the peer's address as text (IPv4 or IPv6).
DescripteurFichier accepter(const DescripteurFichier& ecoute, bool non_bloquante, std::string* adresse_pair = nullptr);

bool rendre_non_bloquante(DescripteurNatif s, bool non_bloquante);
// Read and write timeouts of a blocking socket.
void regler_delais(DescripteurNatif s, int delai_ms);
void sans_nagle(DescripteurNatif s);
void regler_tampon_envoi(DescripteurNatif s, int octets);
void fermer_ecriture(DescripteurNatif s);

// Bytes received (0: the peer closed) or -1 with derniere_erreur_reseau set.
long recevoir(DescripteurNatif s, char* tampon, std::size_t taille);
// Bytes sent or -1; never raises a signal when the peer has gone.
long envoyer(DescripteurNatif s, const char* octets, std::size_t taille);

// Whether `texte` is an IPv4 address (or, with `ipv6`, an IPv6 one) written out in full.
bool adresse_ip_litterale(std::string_view texte, bool ipv6);

// Dotted-quad text of an IPv4 address in host byte order.
std::string texte_ipv4(std::uint32_t ip);

}  // namespace kovali::plateforme
