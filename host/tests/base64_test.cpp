#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "commands/base64.hpp"

namespace {

struct Cas {
  std::string entree;
  std::optional<std::string> attendu;
};

void PrintTo(const Cas& c, std::ostream* os) { *os << testing::PrintToString(c.entree); }

class DecoderBase64 : public testing::TestWithParam<Cas> {};

TEST_P(DecoderBase64, DonneLesOctetsAttendus) {
  EXPECT_EQ(kovali::decoder_base64(GetParam().entree), GetParam().attendu) << "entrée : " << GetParam().entree;
}

INSTANTIATE_TEST_SUITE_P(
    Cas, DecoderBase64,
    testing::Values(
        // padding optional, white space anywhere
        Cas{"TWE=", "Ma"}, Cas{"TWE", "Ma"}, Cas{"TW E=", "Ma"}, Cas{" T\tW\nE\r=\f", "Ma"}, Cas{"TWFu", "Man"},
        Cas{"", ""}, Cas{"   \n", ""},
        // everything after the first "=" is ignored, even what would be invalid
        Cas{"TQ==TWFu", "M"}, Cas{"TWE=*!", "Ma"}, Cas{"=TWFu", ""},
        // leftover bits are dropped: a single trailing character adds nothing
        Cas{"TWFuT", "Man"}, Cas{"T", ""},
        // the whole alphabet, including "+" and "/", and bytes above 0x7f
        Cas{"+/+/", std::string("\xfb\xff\xbf", 3)}, Cas{"AAEC/w==", std::string("\x00\x01\x02\xff", 4)},
        // invalid characters, wherever they stand before "="
        Cas{"TWE*", std::nullopt}, Cas{"*TWE", std::nullopt}, Cas{"TW-E", std::nullopt}, Cas{"TW_E", std::nullopt},
        Cas{"TWE\v", std::nullopt}, Cas{"TWé", std::nullopt}, Cas{std::string("TW\0E", 4), std::nullopt}));

}  // namespace
