/*
 * Carries one player from signed out through a chosen or automatic logon to signed in, and back.
 * StartLogon and StartAutoSignIn hand an account to the library and keep the task it returns;
 * Update then steps that task, has CompleteLogon check the result and passes a good one to
 * FinishSignIn. Once signed in, the same logon task is polled on each Update, because the sign-in
 * lasts only as long as it does. SignOut undoes everything, including the manager's presence
 * flags, messages, friends, hosted session and mute list, and most failure paths end in it.
 */
#include "online/online_sign_in.h"

#include <cstring>
#include <string>

#include "core/debug/log.h"
#include "online/online_error.h"
#include "online/online_manager.h"
#include "online/voice_chat.h"

namespace {
// CompleteLogon answers only true or false, so Update reads the pending error to learn whether the
// failure was one of the two codes that must not sign out.
bool KeptError() {
  const uint32_t kept = PendingOnlineError();
  return kept == static_cast<uint32_t>(COnlineSignIn::kLogonKeptCode) ||
         kept == static_cast<uint32_t>(COnlineSignIn::kAccountKeptCode);
}
}  // namespace

void COnlineSignIn::Report(int32_t code) const {
  // A failing automatic sign-in reports nothing itself.
  if (state != kAutoLogon) RecordOnlineError(static_cast<uint32_t>(code));
}

// Signs out first, so an earlier logon's tasks are closed before their handles are overwritten.
// The new handle is stored only once the library accepted the logon.
bool COnlineSignIn::StartLogon(const OnlineAccount& logon_account) {
  SignOut();
  CVoiceChat::Get().Stop();
  platform::OnlineTask task = 0;
  const int32_t code = platform::OnlineLibrary::Get().Logon(logon_account, task);
  if (code != 0) {
    state = kSignedOut;
    RecordOnlineError(static_cast<uint32_t>(code));
    SignOut();
    return false;
  }
  logon_task = task;
  state = kLogon;
  LOG_INFO("online", "sign-in of %s started", logon_account.name);
  return true;
}

// Answers 0 with `task` set, or a code saying why no logon was started; storing the task and
// moving the state is left to StartAutoSignIn.
int32_t COnlineSignIn::StartAutoLogon(uint32_t port, platform::OnlineTask& task) {
  platform::OnlineLibrary& library = platform::OnlineLibrary::Get();
  if (library.OnlineSetting() != 1) return kOnlineSettingOff;
  std::vector<platform::StoredAccount> local;
  const int32_t code = library.GetStoredAccounts(local);
  if (code < 0) return code;
  COnlineManager& manager = COnlineManager::Get();
  manager.RefreshStoredAccounts(false);
  // Must come before local[0] is read below.
  if (local.empty()) return kNoStoredAccount;
  // With an account present the refresh is forced, so the 1000 ms limit cannot leave the manager
  // with an older list.
  manager.RefreshStoredAccounts(true);
  // Only the first stored account is considered; one that wants a passcode is not tried, even if
  // another follows it.
  if ((local[0].options & platform::kAccountOptionPasscode) != 0) return kPasscodeNeeded;
  // The user index is the port before the logon starts, so the logon's
  // account is read at the port it was made for.
  manager.user_index = port;
  CVoiceChat::Get().Stop();
  return library.Logon(local[0], task);
}

bool COnlineSignIn::StartAutoSignIn(uint32_t port) {
  automatic = 0;
  // Starts as failed and is cleared below only when the online setting is off or no account is
  // stored, as neither counts as a failure.
  automatic_failed = 1;
  passcode_needed = 0;
  platform::OnlineTask task = 0;
  const int32_t code = StartAutoLogon(port, task);
  if (code == 0) {
    logon_task = task;
    state = kAutoLogon;
    automatic = 1;
    LOG_INFO("online", "automatic sign-in started at port %u", port);
    return true;
  }
  if (code == kPasscodeNeeded) {
    passcode_needed = 1;
    LOG_INFO("online", "the stored account asks for its passcode");
    return false;
  }
  if (code == kOnlineSettingOff || code == kNoStoredAccount) {
    automatic_failed = 0;
    LOG_DEBUG("online", "no automatic sign-in (%08X)", static_cast<uint32_t>(code));
    return false;
  }
  state = kSignedOut;
  SignOut();
  return false;
}

// False means that a sign-in failed or ended during this call. Being signed out, still waiting and
// losing the link during a logon all answer true, so callers must look at the state as well.
bool COnlineSignIn::Update() {
  platform::OnlineLibrary& library = platform::OnlineLibrary::Get();
  if (state == kSignedOut) return true;
  if (state == kAutoLogon || state == kLogon) {
    if (!library.LinkUp()) {
      RecordOnlineError(static_cast<uint32_t>(platform::kOnlineLinkDown));
      SignOut();
      state = kSignedOut;
      return true;
    }
    const int32_t answer = library.ContinueTask(logon_task);
    if (answer < 0) {
      LOG_INFO("online", "sign-in failed (%08X)", static_cast<uint32_t>(answer));
      if (state == kLogon) {
        RecordOnlineError(static_cast<uint32_t>(answer));
        state = kSignedOut;
      } else {
        automatic_failed = 1;
      }
      // A failed logon judges its own code and closes its task; the two
      // kept codes leave the rest of the sign-in as it is.
      if (answer == kLogonKeptCode || answer == kAccountKeptCode) {
        library.CloseTask(logon_task);
        logon_task = 0;
      } else {
        SignOut();
      }
      return false;
    }
    // Zero means the logon is still running; a positive answer is a result for CompleteLogon to
    // judge.
    if (answer == 0) return true;
    if (!CompleteLogon(answer)) {
      if (state == kAutoLogon) automatic_failed = 1;
      if (!KeptError()) {
        SignOut();
        state = kSignedOut;
      }
      return false;
    }
    return FinishSignIn();
  }
  // Signed in: the logon holds as long as the connection does.
  const int32_t answer = library.ContinueTask(logon_task);
  // Any other answer, positive ones included, ends the sign-in.
  if (answer != platform::kTaskLogonHolds) {
    LOG_INFO("online", "the service ended the sign-in of %s (%08X)", account.name,
             static_cast<uint32_t>(answer));
    // Reported before the state changes, since Report decides by the state.
    Report(answer);
    state = kSignedOut;
    SignOut();
    return false;
  }
  if (notification_task != 0) {
    const int32_t note = library.ContinueTask(notification_task);
    // A failing notification task is closed by itself; the sign-in goes on without it.
    if (note < 0) {
      RecordOnlineError(static_cast<uint32_t>(note));
      library.CloseTask(notification_task);
      notification_task = 0;
    }
  }
  return true;
}

// Checks three things in turn: the task's code, the account's code and each service. The kept
// codes return without signing out, the other refusals sign out at once.
bool COnlineSignIn::CompleteLogon(int32_t code) {
  if (code == kLogonKeptCode) {
    Report(code);
    return false;
  }
  if (code != platform::kTaskLogonHolds) {
    Report(code);
    SignOut();
    return false;
  }
  platform::OnlineLibrary& library = platform::OnlineLibrary::Get();
  const int32_t account_code = library.LogonCode();
  if (account_code == kAccountKeptCode) {
    Report(account_code);
    return false;
  }
  if (account_code != 0 && account_code != kAccountNoticeCode) {
    Report(account_code);
    SignOut();
    return false;
  }
  // A notice is reported but does not stop the logon.
  if (account_code == kAccountNoticeCode) Report(account_code);
  // Set before the services are checked; if one of them refuses, SignOut clears it again because
  // the logon task is still open.
  account = library.LoggedOnAccount();
  std::string asked;
  for (uint32_t service : kServices) {
    const int32_t status = library.ServiceStatus(service);
    if (status != 0) {
      LOG_INFO("online", "service %u cannot be used (%08X)", service, static_cast<uint32_t>(status));
      Report(status);
      SignOut();
      return false;
    }
    asked += (asked.empty() ? "" : ", ") + std::to_string(service);
  }
  LOG_INFO("online", "services %s ready", asked.c_str());
  return true;
}

bool COnlineSignIn::SignOut() {
  COnlineManager& manager = COnlineManager::Get();
  platform::OnlineLibrary& library = platform::OnlineLibrary::Get();
  // A voice message being recorded or played is the leaving player's: it
  // ends here (the microphone closes, the busy flag clears), or its flags
  // would stay set with nobody to finish it.
  const CVoiceEngine& engine = CVoiceChat::Get().engine;
  if (engine.recording != 0 || engine.playing != 0) {
    LOG_INFO("online", "the voice message being %s ends with the sign-out",
             engine.recording != 0 ? "recorded" : "played");
    manager.messages.StopVoice();
  }
  manager.StopMessagesAndFriends();
  manager.SetPresenceFlag(kPresenceOnline, false);
  // The playing and joinable flags are withdrawn only if the state is still kSignedIn on entry, so
  // a caller that sets kSignedOut beforehand skips both.
  if (state == kSignedIn) manager.SetPresenceFlag(kPresencePlaying, false);
  if (manager.hosted.IsReadyOrUpdating()) manager.hosted.Reset();
  if (state == kSignedIn) manager.SetPresenceFlag(kPresenceJoinable, false);
  manager.mute_list.Close();
  // Step 4 only when there is a logon or notification task to wait on.
  if (notification_task != 0) {
    if (logon_task != 0) {
      const int32_t answer =
          library.WaitTask(notification_task, [](int32_t a) { return a == platform::kTaskNothingMore; });
      if (answer < 0) RecordOnlineError(static_cast<uint32_t>(answer));
    }
    // The notification task is closed before the logon task, whose presence decides whether it is
    // waited for.
    library.CloseTask(notification_task);
    notification_task = 0;
  }
  // Taken before the state is overwritten, because the log line below depends on it.
  const bool was_signed_in = state == kSignedIn;
  state = kSignedOut;
  automatic = 0;
  if (logon_task != 0) {
    library.CloseTask(logon_task);
    logon_task = 0;
    account = OnlineAccount{};
    if (was_signed_in) LOG_INFO("online", "signed out");
  }
  return true;
}
