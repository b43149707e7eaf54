#include "app/game_setup.h"

#include <new>
#include <string>

#include "core/memory/mem_alloc.h"

namespace {
CGameSetup* g_setup = nullptr;

bool EqualsNoCase(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}
}  // namespace

void CopyCapped(char* dest, size_t capacity, const char* text) {
  if (capacity == 0) return;
  size_t n = 0;
  if (text)
    while (n + 1 < capacity && text[n] != '\0') ++n;
  if (n) std::memcpy(dest, text, n);
  dest[n] = '\0';
}

CGameSetup::CGameSetup() { CopyCapped(start_command_, kTextCapacity, kNoStartCommand); }

CGameSetup* CGameSetup::Create() {
  Release();
  g_setup = new (MemAlloc(sizeof(CGameSetup))) CGameSetup;
  return g_setup;
}

CGameSetup* CGameSetup::Get() { return g_setup; }

void CGameSetup::Release() {
  if (!g_setup) return;
  g_setup->~CGameSetup();
  MemFree(g_setup);
  g_setup = nullptr;
}

void CGameSetup::SetStartCommand(const char* text) { CopyCapped(start_command_, kTextCapacity, text); }

bool CGameSetup::HasStartCommand() const {
  return start_command_[0] != '\0' && std::strcmp(start_command_, kNoStartCommand) != 0;
}

void CGameSetup::RequestPackage(const char* name) {
  saved_game_ = 0;
  start_from_recording_ = 0;
  front_end_request2_ = 0;
  std::string file = name ? name : "";
  const size_t slash = file.find_last_of("\\/:");
  if (slash != std::string::npos) file = file.substr(slash + 1);
  std::string extension;
  const size_t dot = file.find_last_of('.');
  if (dot != std::string::npos) {
    extension = file.substr(dot);
    file = file.substr(0, dot);
  }
  if ((extension.empty() || EqualsNoCase(extension, ".pak")) && EqualsNoCase(file, "Shell")) {
    front_end_request_ = 1;
    front_end_request2_ = 1;
    return;
  }
  // Levels, recordings and saved games are chosen through the campaign list.
}
