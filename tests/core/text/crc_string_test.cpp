#include "core/text/crc_string.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(CrcString, CheckValues) {
  EXPECT_EQ(CrcString(0, "123456789"), 0xFC891918u);
  EXPECT_EQ(CrcString(0, "abc"), 0x648CBB73u);
  EXPECT_EQ(CrcString(0, "ABC"), 0x648CBB73u);
  EXPECT_EQ(CrcString(0, "default"), 0x8F651465u);
  EXPECT_EQ(CrcString(0, "Game.Restart"), 0xFB5E12A7u);
  EXPECT_EQ(CrcStringConst("Game.Restart"), 0xFB5E12A7u);
  EXPECT_EQ(CrcStringConst("123456789"), CrcString(0, "123456789"));
}

TEST(CrcString, NullAndEmptyGiveSeed) {
  EXPECT_EQ(CrcString(0, nullptr), 0u);
  EXPECT_EQ(CrcString(0, ""), 0u);
  EXPECT_EQ(CrcString(0x1234u, ""), 0x1234u);
  EXPECT_EQ(CrcBuffer(77u, 0, "abc"), 77u);
  EXPECT_EQ(CrcBuffer(77u, 3, nullptr), 77u);
  NameKey key = 5;
  MakeNameKey(key, nullptr);
  EXPECT_EQ(key, 0u);
  MakeNameKey(key, "");
  EXPECT_EQ(key, 0u);
  MakeBufferKey(key, 3, nullptr);
  EXPECT_EQ(key, 0u);
}

TEST(CrcString, CaseFoldingIsAsciiOnly) {
  EXPECT_EQ(CrcString(0, "Shell"), CrcString(0, "SHELL"));
  EXPECT_NE(CrcString(0, "\xC4"), CrcString(0, "\xE4"));
  EXPECT_NE(CrcBuffer(0, 3, "ABC"), CrcString(0, "ABC"));
  EXPECT_EQ(CrcBuffer(0, 3, "abc"), CrcString(0, "ABC"));
  EXPECT_EQ(CrcBuffer(0, 9, "123456789"), 0xFC891918u);
}

TEST(CrcString, HashesChain) {
  const uint32_t whole = CrcString(0, "CActivateCinematic::OnPlay");
  EXPECT_EQ(CrcString(CrcString(0, "CActivateCinematic"), "::OnPlay"), whole);
  NameKey key = 0;
  MakeNameKey(key, "CActivateCinematic");
  ExtendNameKey(key, "::OnPlay");
  EXPECT_EQ(key, whole);
}
