#include "platform/reseau.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/texte_systeme.hpp"
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace kovali::plateforme {

namespace {

sockaddr_in adresse_ipv4(std::uint32_t ip, std::uint16_t port) {
  sockaddr_in adresse{};
  adresse.sin_family = AF_INET;
  adresse.sin_port = htons(port);
  adresse.sin_addr.s_addr = htonl(ip);
  return adresse;
}

std::string adresse_du_pair(const sockaddr_storage& pair) {
  char texte[INET6_ADDRSTRLEN] = {};
  if (pair.ss_family == AF_INET) {
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(pair).sin_addr, texte, sizeof texte);
  } else if (pair.ss_family == AF_INET6) {
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(pair).sin6_addr, texte, sizeof texte);
  }
  return texte;
}

#ifdef _WIN32
// Winsock must be started once per process before any socket call; it stays up until exit.
bool winsock_demarre() {
  static const bool demarre = [] {
    WSADATA donnees{};
    return ::WSAStartup(MAKEWORD(2, 2), &donnees) == 0;
  }();
  return demarre;
}

DescripteurNatif nouvelle(int type, int protocole) {
  if (!winsock_demarre()) return DESCRIPTEUR_ABSENT;
  // Not inherited by the browser or viewer the program starts.
  return ::WSASocketW(AF_INET, type, protocole, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}
#else
DescripteurNatif nouvelle(int type, int protocole) { return ::socket(AF_INET, type | SOCK_CLOEXEC, protocole); }
#endif

}  // namespace

const int ATTENTE_MAXIMALE = SOMAXCONN;

#ifdef _WIN32
int derniere_erreur_reseau() { return ::WSAGetLastError(); }
std::string description_erreur_reseau(int code) { return description_erreur_windows(static_cast<unsigned long>(code)); }
bool erreur_interrompue(int code) { return code == WSAEINTR; }
bool erreur_bloquerait(int code) { return code == WSAEWOULDBLOCK; }
bool erreur_adresse_utilisee(int code) { return code == WSAEADDRINUSE || code == WSAEACCES; }
bool erreur_connexion_coupee(int code) { return code == WSAECONNRESET || code == WSAECONNABORTED; }
bool erreur_descripteurs_epuises(int code) { return code == WSAEMFILE || code == WSAENOBUFS; }
#else
int derniere_erreur_reseau() { return errno; }
std::string description_erreur_reseau(int code) { return std::strerror(code); }
bool erreur_interrompue(int code) { return code == EINTR; }
bool erreur_bloquerait(int code) { return code == EAGAIN || code == EWOULDBLOCK; }
bool erreur_adresse_utilisee(int code) { return code == EADDRINUSE; }
bool erreur_connexion_coupee(int code) { return code == ECONNRESET || code == ECONNABORTED; }
bool erreur_descripteurs_epuises(int code) { return code == EMFILE || code == ENFILE; }
#endif

DescripteurFichier prise_tcp() { return DescripteurFichier(nouvelle(SOCK_STREAM, IPPROTO_TCP)); }
DescripteurFichier prise_udp() { return DescripteurFichier(nouvelle(SOCK_DGRAM, IPPROTO_UDP)); }

int ecouter(const DescripteurFichier& prise, std::uint32_t ip, std::uint16_t port, int attente) {
  const int oui = 1;
#ifdef _WIN32
  // Windows' SO_REUSEADDR would let a second program take the same port; this forbids it.
  ::setsockopt(prise.get(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&oui), sizeof oui);
#else
  // Lets a restart reuse the port while old connections linger in TIME_WAIT.
  ::setsockopt(prise.get(), SOL_SOCKET, SO_REUSEADDR, &oui, sizeof oui);
#endif
  const sockaddr_in adresse = adresse_ipv4(ip, port);
  if (::bind(prise.get(), reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse) != 0) {
    return derniere_erreur_reseau();
  }
  if (::listen(prise.get(), attente) != 0) return derniere_erreur_reseau();
  return 0;
}

int connecter(const DescripteurFichier& prise, std::uint32_t ip, std::uint16_t port) {
  const sockaddr_in adresse = adresse_ipv4(ip, port);
  if (::connect(prise.get(), reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse) != 0) {
    return derniere_erreur_reseau();
  }
  return 0;
}

namespace {

using Lecteur = int (*)(DescripteurNatif, sockaddr*, socklen_t*);

std::optional<std::pair<std::uint32_t, std::uint16_t>> adresse_ipv4_de(const DescripteurFichier& prise, Lecteur lire) {
  sockaddr_in adresse{};
  socklen_t taille = sizeof adresse;
  if (lire(prise.get(), reinterpret_cast<sockaddr*>(&adresse), &taille) != 0 || adresse.sin_family != AF_INET) {
    return std::nullopt;
  }
  return std::pair{ntohl(adresse.sin_addr.s_addr), ntohs(adresse.sin_port)};
}

}  // namespace

std::optional<std::pair<std::uint32_t, std::uint16_t>> adresse_locale(const DescripteurFichier& prise) {
  return adresse_ipv4_de(prise, [](DescripteurNatif s, sockaddr* a, socklen_t* t) { return ::getsockname(s, a, t); });
}

std::optional<std::pair<std::uint32_t, std::uint16_t>> adresse_distante(const DescripteurFichier& prise) {
  return adresse_ipv4_de(prise, [](DescripteurNatif s, sockaddr* a, socklen_t* t) { return ::getpeername(s, a, t); });
}

DescripteurFichier accepter(const DescripteurFichier& ecoute, bool non_bloquante, std::string* adresse_pair) {
  sockaddr_storage pair{};
  socklen_t taille = sizeof pair;
  auto* adresse = reinterpret_cast<sockaddr*>(&pair);
#ifdef _WIN32
  DescripteurFichier client(::accept(ecoute.get(), adresse, &taille));
  // An accepted socket inherits the listener's non-blocking mode: set it either way.
  if (client.valide() && !rendre_non_bloquante(client.get(), non_bloquante)) {
    const int code = derniere_erreur_reseau();
    client.fermer();
    ::WSASetLastError(code);
  }
#else
  DescripteurFichier client(::accept4(ecoute.get(), adresse, &taille, SOCK_CLOEXEC | (non_bloquante ? SOCK_NONBLOCK : 0)));
#endif
  if (client.valide() && adresse_pair != nullptr) *adresse_pair = adresse_du_pair(pair);
  return client;
}

bool rendre_non_bloquante(DescripteurNatif s, bool non_bloquante) {
#ifdef _WIN32
  u_long mode = non_bloquante ? 1 : 0;
  return ::ioctlsocket(s, FIONBIO, &mode) == 0;
#else
  const int drapeaux = ::fcntl(s, F_GETFL);
  if (drapeaux < 0) return false;
  return ::fcntl(s, F_SETFL, non_bloquante ? (drapeaux | O_NONBLOCK) : (drapeaux & ~O_NONBLOCK)) == 0;
#endif
}

void regler_delais(DescripteurNatif s, int delai_ms) {
#ifdef _WIN32
  const DWORD delai = static_cast<DWORD>(delai_ms);
  ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&delai), sizeof delai);
  ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&delai), sizeof delai);
#else
  timeval delai{};
  delai.tv_sec = delai_ms / 1000;
  delai.tv_usec = (delai_ms % 1000) * 1000;
  ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &delai, sizeof delai);
  ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &delai, sizeof delai);
#endif
}

void sans_nagle(DescripteurNatif s) {
  const int oui = 1;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&oui), sizeof oui);
}

void regler_tampon_envoi(DescripteurNatif s, int octets) {
  ::setsockopt(s, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&octets), sizeof octets);
}

void fermer_ecriture(DescripteurNatif s) {
#ifdef _WIN32
  ::shutdown(s, SD_SEND);
#else
  ::shutdown(s, SHUT_WR);
#endif
}

long recevoir(DescripteurNatif s, char* tampon, std::size_t taille) {
#ifdef _WIN32
  return ::recv(s, tampon, static_cast<int>(std::min<std::size_t>(taille, 1U << 30)), 0);
#else
  return ::recv(s, tampon, taille, 0);
#endif
}

long envoyer(DescripteurNatif s, const char* octets, std::size_t taille) {
#ifdef _WIN32
  return ::send(s, octets, static_cast<int>(std::min<std::size_t>(taille, 1U << 30)), 0);
#else
  return ::send(s, octets, taille, MSG_NOSIGNAL);
#endif
}

bool adresse_ip_litterale(std::string_view texte, bool ipv6) {
#ifdef _WIN32
  if (!winsock_demarre()) return false;
#endif
  const std::string copie(texte);
  unsigned char adresse[16];
  return ::inet_pton(ipv6 ? AF_INET6 : AF_INET, copie.c_str(), adresse) == 1;
}

std::string texte_ipv4(std::uint32_t ip) {
  return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 0xFF) + "." + std::to_string((ip >> 8) & 0xFF) +
         "." + std::to_string(ip & 0xFF);
}

}  // namespace kovali::plateforme
