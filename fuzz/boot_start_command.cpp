// Feeds arbitrary bytes as the start command to the boot screen's handler:
// only a plain package name is requested (choice 2), anything else leaves the
// start-up screens to follow (choice 0) with the command dropped.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/game_setup.h"
#include "app/profile/campaign_list.h"
#include "shell/shell_flow.h"
#include "shell/startup_screens.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CGameSetup* setup = CGameSetup::Get() != nullptr ? CGameSetup::Get() : CGameSetup::Create();
  const std::string text(reinterpret_cast<const char*>(data), size);
  setup->SetStartCommand(text.c_str());
  const std::string stored = setup->StartCommand();
  CShellFlow& flow = CShellFlow::Get();
  flow.result = flow.choice = 0;
  flow.page = nullptr;
  flow.screen = 4;
  flow.HandleStartUpScreen();
  if (flow.result != kShellResultProceed) std::abort();
  const bool requested = stored != kNoStartCommand && !stored.empty() && IsSafeStartCommand(stored);
  if (flow.choice != (requested ? 2u : 0u)) std::abort();
  if (!requested && setup->HasStartCommand()) std::abort();
  CCampaignList::Get().Clear();
  return 0;
}
