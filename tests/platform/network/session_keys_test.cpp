/*
 * Exercises the registry of session keys and the address records that can be translated only under
 * a key id it accepts. The registry is shared by the whole process, so each test clears it first
 * and again at its end; otherwise keys left by one test would take up room in the next.
 */
#include "platform/network/session_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(SessionKeys, RegistryFindsRegisteredKeysAndAnswersFullWhenFull) {
  platform::ClearSessionKeys();
  std::vector<platform::SessionKey> keys(platform::kSessionKeyCapacity + 1);
  for (platform::SessionKey& key : keys) ASSERT_EQ(platform::CreateSessionKey(&key), 0);
  for (int i = 0; i < platform::kSessionKeyCapacity; ++i) EXPECT_EQ(platform::RegisterSessionKey(keys[i]), 0);
  // One key beyond the capacity: it is refused, and the refusal must leave no trace of its id.
  EXPECT_EQ(platform::RegisterSessionKey(keys.back()), platform::kNetErrorKeysFull);
  EXPECT_FALSE(platform::IsSessionKeyRegistered(keys.back().id));
  platform::SessionKey found;
  ASSERT_TRUE(platform::FindSessionKey(keys[1].id, &found));
  EXPECT_EQ(std::memcmp(found.key, keys[1].key, sizeof found.key), 0);
  EXPECT_EQ(platform::UnregisterSessionKey(keys[1].id), 0);
  EXPECT_FALSE(platform::IsSessionKeyRegistered(keys[1].id));
  EXPECT_NE(platform::UnregisterSessionKey(keys[1].id), 0);
  // The key refused above now fits, in the room freed by removing keys[1].
  EXPECT_EQ(platform::RegisterSessionKey(keys.back()), 0);
  platform::ClearSessionKeys();
}

TEST(SessionKeys, AddressRecordTranslatesOnlyUnderARegisteredOrEmptyKeyId) {
  platform::ClearSessionKeys();
  uint8_t record[platform::kAddressRecordBytes];
  platform::MakeAddressRecord(platform::MakeAddress(192, 168, 1, 20), 40000, record);
  const uint8_t empty_id[platform::kKeyIdBytes] = {};
  platform::NetAddress4 address;
  ASSERT_EQ(platform::AddressRecordToAddress(record, empty_id, &address), 0);
  EXPECT_EQ(address, platform::MakeAddress(192, 168, 1, 20));
  platform::SessionKey key;
  ASSERT_EQ(platform::CreateSessionKey(&key), 0);
  // The record and the id are the same in both calls; only the registration between them turns the
  // refusal into a success.
  EXPECT_NE(platform::AddressRecordToAddress(record, key.id, &address), 0);
  ASSERT_EQ(platform::RegisterSessionKey(key), 0);
  EXPECT_EQ(platform::AddressRecordToAddress(record, key.id, &address), 0);
  const uint8_t nobody[platform::kAddressRecordBytes] = {};
  EXPECT_NE(platform::AddressRecordToAddress(nobody, empty_id, &address), 0);
  platform::ClearSessionKeys();
}

}  // namespace
