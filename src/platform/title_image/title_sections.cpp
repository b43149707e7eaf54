#include "platform/title_image/title_sections.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/service_slot.h"

namespace platform {

bool IsValidSectionName(const char* name) {
  if (name == nullptr) return false;
  const size_t n = std::strlen(name);
  if (n == 0 || n > 64) return false;
  for (size_t i = 0; i < n; ++i) {
    const char c = name[i];
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

const uint8_t* FolderTitleSections::LoadSection(const char* name, size_t* size) {
  if (size) *size = 0;
  if (!IsValidSectionName(name)) return nullptr;
  auto it = loaded_.find(name);
  if (it == loaded_.end()) {
    std::ifstream in(folder_ + "/" + name + ".sec", std::ios::binary);
    if (!in) return nullptr;
    Loaded entry;
    entry.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (entry.bytes.empty()) return nullptr;
    it = loaded_.emplace(name, std::move(entry)).first;
  }
  ++it->second.count;
  if (size) *size = it->second.bytes.size();
  return it->second.bytes.data();
}

bool FolderTitleSections::FreeSection(const char* name) {
  if (!IsValidSectionName(name)) return false;
  auto it = loaded_.find(name);
  if (it == loaded_.end()) return false;
  if (--it->second.count <= 0) loaded_.erase(it);
  return true;
}

namespace {
class NoTitleSections final : public ITitleSections {
 public:
  const uint8_t* LoadSection(const char*, size_t* size) override {
    if (size) *size = 0;
    return nullptr;
  }
  bool FreeSection(const char*) override { return false; }
};

ServiceSlot<ITitleSections>& Slot() {
  static NoTitleSections none;
  static ServiceSlot<ITitleSections> slot(&none);
  return slot;
}
}  // namespace

ITitleSections& TitleSections() { return Slot().Get(); }
ITitleSections* SetTitleSections(ITitleSections* backend) { return Slot().Set(backend); }

}  // namespace platform
