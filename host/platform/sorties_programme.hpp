#pragma once
// Where the program's messages go. kovali.exe is a windowed program with no console of its own:
// its messages go to the console or pipe it was started with, else to a small log file in its data
// folder; and a failure before the program could start is shown in a message box, since nobody
// reads a log at that moment. Elsewhere the standard streams stay as they are.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <streambuf>
#include <string>
#include <string_view>

namespace kovali::plateforme {

enum class Destination { console, redirection, journal };

// Passes everything through to `suite` and keeps the last line written (at most 1 KiB).
class MemoireMessages : public std::streambuf {
 public:
  explicit MemoireMessages(std::streambuf* suite) : suite_(suite) {}
  std::string dernier() const;

 protected:
  int overflow(int c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  void garder(char c);
  std::streambuf* suite_;
  std::string ligne_;
  std::string dernier_;
};

// Keeps the log small: past `taille_max` it becomes "<name>.1" (the previous one dropped).
void tourner_journal(const std::filesystem::path& chemin, std::uintmax_t taille_max);

using Avertisseur = std::function<void(std::string_view message)>;

// Before the program has started, a message nobody would read otherwise goes to `avertir`.
// Whether it was shown.
bool avertir_si_personne_ne_lit(Destination destination, bool demarre, std::string_view message,
                                const Avertisseur& avertir);

// Sets up the standard streams for this start (`console`: --console was given). On Windows a
// failure before `demarrage_reussi` is also shown in a message box when the program ends.
void preparer_sorties(bool console);
void demarrage_reussi();

}  // namespace kovali::plateforme
