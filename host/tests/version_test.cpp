#include <gtest/gtest.h>

#include "platform/version.hpp"

TEST(Version, EstSemantique) { EXPECT_EQ(kovali::version_application(), "1.0.0"); }
