#include "shell/menu_flow.h"

#include <new>

#include "audio/sound_system.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/files/file_stream.h"
#include "core/memory/mem_alloc.h"
#include "core/text/crc_string.h"
#include "input/controller_input.h"
#include "input/input_map_table.h"
#include "shell/shell_services.h"
#include "ui/button_latches.h"
#include "ui/menu_layout.h"
#include "ui/menu_pages.h"
#include "ui/ui_line_drawing.h"

namespace {

CMenuFlow* g_menu = nullptr;

constexpr const char* kCueNames[CMenuFlow::kCueCount] = {
    nullptr,
    "menu::poc_confirmbeep",
    "menu::poc_selectbeep",
    "menu::poc_selectbeep_movies",
    "menu::poc_selectbeep_speech",
    "menu::poc_selectbeep_music",
    "menu::poc_selectbeep",
    "menu::hud_deny",
};
constexpr int kCueConfirm = 1;
constexpr int kCueSelect = 2;

// The beep a taken press of a menu code gives: 0 none.
int BeepOf(uint32_t code) {
  switch (code) {
    case 0:
    case 5:
    case 6:
    case 7:
    case 10:
    case 11:
    case 21:
      return kCueConfirm;
    case 1:
    case 2:
    case 3:
    case 4:
    case 12:
    case 13:
      return kCueSelect;
    default:
      return 0;
  }
}

}  // namespace

CMenuFlow::CMenuFlow() {
  cues[0] = 0xFFFFFFFFu;
  for (int i = 1; i < kCueCount; ++i) cues[i] = CrcString(0, kCueNames[i]);
}

CMenuFlow::~CMenuFlow() = default;

CMenuFlow* CMenuFlow::StartMenus() {
  TraceCall("CMenuFlow::StartMenus");
  ShutdownMenus();
  void* memory = MemAlloc(sizeof(CMenuFlow));
  if (memory == nullptr) return nullptr;
  g_menu = new (memory) CMenuFlow;
  CMenuPages::Create();
  if (CButtonLatches::Get() == nullptr) CButtonLatches::Create();
  g_menu->menu_context.Init(CrcStringConst("MENU_COMMON"), &MenuTagHandler, nullptr, nullptr);
  g_menu->attract_context.Init(CrcStringConst("ATTRACT"), nullptr, nullptr, nullptr);
  g_menu->keyboard_handler.SetCallback(&ShellKeyboardHandler, g_menu);
  return g_menu;
}

void CMenuFlow::ShutdownMenus() {
  if (g_menu != nullptr) {
    TraceCall("CMenuFlow::ShutdownMenus");
    CInputContextStack& stack = CInputSystem::Get().Stacks().main;
    stack.Remove(&g_menu->attract_context);
    stack.Remove(&g_menu->menu_context);
    g_menu->keyboard_handler.Unlink();
    g_menu->attract_context.SetActive(false);
    g_menu->menu_context.SetActive(false);
    g_menu->~CMenuFlow();
    MemFree(g_menu);
    g_menu = nullptr;
  }
  CMenuPages::Destroy();
  ReleaseUILineMaterial();
}

CMenuFlow* CMenuFlow::Get() { return g_menu; }

void CMenuFlow::SetMenuInputFocus(bool open_menu, bool grab_input) {
  open = open_menu ? 1 : 0;
  CInputContextStack& stack = CInputSystem::Get().Stacks().main;
  if (open_menu && grab_input) {
    input_grabbed = 1;
    stack.Push(&menu_context);
    CInputHandler::Register(keyboard_handler);
  } else {
    input_grabbed = 0;
    stack.Remove(&menu_context);
    keyboard_handler.Unlink();
  }
}

bool CMenuFlow::PlayMenuCue(int index) {
  if (index <= 0 || index >= kCueCount) return index == 0;
  CSoundSystem* sound = CSoundSystem::Get();
  uint32_t cue = cues[index];
  if (pending_cue != 0 && pending_cue < static_cast<uint32_t>(kCueCount)) {
    cue = cues[pending_cue];
    pending_cue = 0;
  }
  if (sound != nullptr) sound->PlaySoundCue(cue);
  return true;
}

void CMenuFlow::PlayMenuBeeps() {
  CButtonLatches* latches = CButtonLatches::Get();
  if (latches == nullptr) return;
  for (uint32_t code = 0; code < kLatchCodes; ++code) {
    if (!latches->WasPressed(code)) continue;
    if (const int beep = BeepOf(code); beep != 0) PlayMenuCue(beep);
  }
  latches->ClearPressedFlags();
}

void CMenuFlow::UpdateMenus(uint32_t real_ms) {
  TraceCall("CMenuFlow::UpdateMenus");
  CMenuFlow* menu = g_menu;
  if (menu == nullptr || (menu->open == 0 && menu->active == 0)) return;
  CMenuPages* pages = CMenuPages::Get();
  CShellFlow::Get().Update(pages != nullptr ? pages->GetCurrentPage() : nullptr);
  // The flow may have torn the menus down (a change of state).
  if (g_menu != menu) return;
  if (menu->page_entered != 0 && pages != nullptr && pages->GetCurrentPage() != nullptr)
    pages->Update(real_ms);
  menu->PlayMenuBeeps();
  if (CButtonLatches* latches = CButtonLatches::Get()) latches->Reset();
}

void CMenuFlow::RenderMenus() {
  TraceCall("CMenuFlow::RenderMenus");
  CMenuFlow* menu = g_menu;
  if (menu == nullptr) return;
  menu->input_block = 0;
  CMenuPages* pages = CMenuPages::Get();
  if (menu->page_entered == 0 || menu->open == 0 || pages == nullptr) return;
  CUIDrawContext context;
  pages->Render(&context);
}

void LoadMenuLayout(const char* file_name) {
  TraceCall("LoadMenuLayout");
  CMenuPages* pages = CMenuPages::Get();
  CFileStream stream(file_name, "rb");
  if (!stream.IsOpen() || pages == nullptr) {
    LOG_WARN(logcat::kFiles, "menu layout %s: not found; the menus have no pages", file_name);
    return;
  }
  const int32_t before = pages->PageCount();
  const bool read = ReadMenuLayout(&stream, pages, file_name);
  LOG_INFO(logcat::kFiles, "menu layout %s read: %d pages%s", file_name, pages->PageCount() - before,
           read ? "" : " (the file is damaged)");
}

void EnterMenuPage(CMenuFlow* menu, uint32_t page_id) {
  if (menu == nullptr) return;
  menu->page_entered = 0;
  CMenuPages* pages = CMenuPages::Get();
  if (page_id == 0 || pages == nullptr || !pages->GoToPage(page_id)) return;
  menu->page_entered = 1;
  menu->PlayMenuBeeps();
  if (pages->GetCurrentPage() != nullptr) pages->Update(0);
  menu->PlayMenuBeeps();
  if (CButtonLatches* latches = CButtonLatches::Get()) latches->Reset();
}

void ShowMenu(bool open, CMenuFlow* menu, bool grab_input) {
  TraceCall("ShowMenu");
  if (menu != nullptr) menu->SetMenuInputFocus(open, grab_input);
}

void MenuTagHandler(CInputContext*, const InputDigitalEvent& event) {
  CMenuFlow* menu = CMenuFlow::Get();
  CButtonLatches* latches = CButtonLatches::Get();
  if (menu == nullptr || latches == nullptr || menu->input_block != 0) return;
  if (event.tag >= kLatchCodes || !(event.flags & kInputEventPress)) return;
  latches->RecordPress(event.tag);
  if (event.tag != kMenuMouseClick) return;
  latches->SetPosition(menu->pointer[0], menu->pointer[1]);
  latches->RecordPress(kMenuMouseMove, true);
  const CMenuPages* pages = CMenuPages::Get();
  if (pages != nullptr && pages->IsPointerOverSelection() && !latches->Locked())
    latches->RecordPress(kMenuAction);
}

bool ShellKeyboardHandler(void*, const InputEvent& event) {
  CButtonLatches* latches = CButtonLatches::Get();
  if (latches == nullptr || event.kind != 0) return false;
  if (event.virtualKey == 0x08) {
    latches->RecordPress(kMenuBackspace);
    return true;
  }
  if (event.character < 0x20 || event.character > 0x7E) return false;
  latches->RecordPress(kMenuTypedCharacter);
  latches->SetTypedCharacter(static_cast<char16_t>(event.character));
  return true;
}
