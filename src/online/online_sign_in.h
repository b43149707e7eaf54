#pragma once
// The sign-in of one player to the online service: the logon, its
// completion checks, the notification task that carries presence, and the
// sign-out.
#include <cstdint>

#include "online/online_types.h"
#include "platform/online/online_library.h"

class COnlineSignIn {
 public:
  static constexpr uint32_t kSignedOut = 0;
  static constexpr uint32_t kAutoLogon = 1;
  static constexpr uint32_t kLogon = 2;
  static constexpr uint32_t kSignedIn = 3;

  // Codes of the automatic sign-in.
  static constexpr int32_t kOnlineSettingOff = static_cast<int32_t>(0x80151080u);
  static constexpr int32_t kNoStoredAccount = static_cast<int32_t>(0x80151081u);
  static constexpr int32_t kPasscodeNeeded = static_cast<int32_t>(0x80151082u);
  // Logon codes that keep the state and do not sign out.
  static constexpr int32_t kLogonKeptCode = static_cast<int32_t>(0x80151006u);
  static constexpr int32_t kAccountKeptCode = static_cast<int32_t>(0x80151200u);
  static constexpr int32_t kAccountNoticeCode = 0x001512F0;
  // The services a logon asks for, in order.
  static constexpr uint32_t kServices[6] = {4, 6, 7, 8, 15, 12};

  bool StartLogon(const OnlineAccount& account);
  int32_t StartAutoLogon(uint32_t port, platform::OnlineTask& task);
  bool StartAutoSignIn(uint32_t port);
  bool Update();
  bool CompleteLogon(int32_t code);
  bool SignOut();

  uint8_t automatic = 0;
  uint8_t automatic_failed = 0;
  uint8_t passcode_needed = 0;
  uint32_t state = kSignedOut;
  OnlineAccount account;
  platform::OnlineTask logon_task = 0;
  platform::OnlineTask notification_task = 0;

 private:
  // The success path of Update (state 3 reached); its answer is Update's.
  bool FinishSignIn();
  void Report(int32_t code) const;
};
