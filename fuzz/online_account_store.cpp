// Feeds arbitrary bytes to the account store reader: at most 16 accounts,
// every name ends inside its field, and a refused store leaves the list
// empty.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/online/account_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<platform::StoredAccount> accounts;
  std::string error;
  const bool ok = platform::ParseAccountStore(data, size, accounts, error);
  if (!ok && (!accounts.empty() || error.empty())) std::abort();
  if (accounts.size() > platform::kMaxStoredAccounts) std::abort();
  for (const platform::StoredAccount& account : accounts)
    if (std::memchr(account.name, 0, sizeof(account.name)) == nullptr) std::abort();
  return 0;
}
