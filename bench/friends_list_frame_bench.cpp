// One front-end frame on the friends list with a full friend list of 100:
// the sample menus' friends page rebuilt from the list, its handler, the
// page update with its navigation and the legend bar.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/sound_system.h"
#include "core/text/crc_string.h"
#include "game_bench_paths.h"
#include "input/input_map_table.h"
#include "online/online_manager.h"
#include "shell/menu_flow.h"
#include "ui/button_latches.h"
#include "ui/menu_layout.h"
#include "ui/menu_pages.h"
#include "ui/ui_manager.h"

namespace {

constexpr uint32_t kFriendsListScreen = 140;

void BM_ShellFriendsListFrame(benchmark::State& state) {
  std::ifstream in(GAME_BENCH_BINARY_DIR "/data/menu.ui", std::ios::binary);
  const std::vector<uint8_t> layout((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CSoundSystem::Create();
  CMenuSounds* menu = CMenuSounds::StartMenus();
  CMenuPages* pages = CMenuPages::Get();
  if (layout.empty() || pages == nullptr || !ReadMenuLayoutBytes(layout.data(), layout.size(), pages, "menu.ui")) {
    CMenuSounds::ShutdownMenus();
    state.SkipWithError("the sample menus (build the sample data first)");
    return;
  }
  int32_t friends_page = -1;
  for (int32_t i = 0; i < pages->PageCount() && friends_page < 0; ++i)
    if (pages->Page(i) != nullptr && pages->Page(i)->Id() == CrcString(0, "FriendsListUI")) friends_page = i;
  if (friends_page < 0) {
    CMenuSounds::ShutdownMenus();
    state.SkipWithError("no friends page in the sample menus");
    return;
  }
  COnlineManager& online = COnlineManager::Get();
  const CFriendList saved = online.friend_list;
  online.friend_list.count = CFriendList::kCapacity;
  for (uint32_t i = 0; i < CFriendList::kCapacity; ++i) {
    FriendRecord& record = online.friend_list.friends[i];
    record = FriendRecord{};
    record.user_id = 0x1000 + i;
    std::snprintf(record.name, sizeof record.name, "friend%u", i);
    record.state = i % 3 == 0 ? kFriendOnline : 0;
  }
  pages->ShowPage(friends_page);
  menu->page_entered = 1;
  menu->active = 1;
  CUIManager::Get().current_screen = kFriendsListScreen;
  CButtonLatches* latches = CButtonLatches::Get();
  uint32_t frame = 0;
  for (auto _ : state) {
    // The focus walks down the list and back, a row every other frame.
    if (++frame % 2 == 0) latches->RecordPress((frame / 200) % 2 == 0 ? kMenuDown : kMenuUp);
    CMenuSounds::UpdateMenus(33);
  }
  online.friend_list = saved;
  CUIManager::Get().current_screen = 0;
  CMenuSounds::ShutdownMenus();
}
BENCHMARK(BM_ShellFriendsListFrame);

}  // namespace
