/*
 * Keeps the input maps that contexts bind and the packed block their bindings live in. The
 * controls file is read into a list when first needed. Build packs that list into the caller's
 * block, as header, entries, button arrays and axis arrays, while Attach takes a block that is
 * already packed; both then point map records into the block and link the next maps. Records
 * outlive a Reset, so contexts may keep their pointers. The remap functions change the reading
 * list and not the block, so a remap must come before Build to be packed.
 */
#include "input/input_map_table.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "core/debug/log.h"
#include "core/files/file_stream.h"
#include "core/text/crc_string.h"
#include "input/controller_input.h"
#include "input/controls_file.h"
#include "input/input_binding.h"

namespace {

// "MENU_COMMON": ACTION accepts, CANCEL and BACK go back, the D-pad and the
// left stick move, START starts; the other buttons have tags of their own.
// Written as a controls file names them, and resolved through the tables.
struct MenuBindingText {
  const char* control;
  const char* tag;
};
constexpr MenuBindingText kMenuBindings[] = {
    {"ACTION", "MENU_ACTION"},        {"CANCEL", "MENU_BACK"},         {"BACK", "MENU_BACK"},
    {"START", "MENU_START"},          {"UP", "MENU_UP"},               {"DOWN", "MENU_DOWN"},
    {"LEFT", "MENU_LEFT"},            {"RIGHT", "MENU_RIGHT"},         {"LSTICK_UP", "MENU_UP"},
    {"LSTICK_DOWN", "MENU_DOWN"},     {"LSTICK_LEFT", "MENU_LEFT"},    {"LSTICK_RIGHT", "MENU_RIGHT"},
    {"X", "MENU_DELETE"},             {"Y", "MENU_YBUTTON"},           {"XTRA1", "MENU_WHITE"},
    {"XTRA0", "MENU_BLACK"},          {"LTRIG", "MENU_LEFTTRIGGER"},   {"RTRIG", "MENU_RIGHTTRIGGER"},
    {"LTHUMB", "MENU_LTHUMB"},        {"RTHUMB", "MENU_RTHUMB"},
};

// Built on the first call, with a zero name hash meaning not built yet. The vector is static
// because the map points into its storage.
InputMap& MenuMap() {
  static std::vector<DigitalBinding> bindings;
  static InputMap map;
  if (map.name_hash == 0) {
    for (const MenuBindingText& text : kMenuBindings) {
      DigitalBinding binding;
      std::string why;
      // A row whose names do not resolve is logged and left out; the other rows still bind.
      if (MakeInputBinding(InputBindingText{text.control, "", "", "DOWN", text.tag, ""}, &binding, nullptr, &why) ==
          InputBindingKind::kDigital)
        bindings.push_back(binding);
      else
        LOG_ERROR(logcat::kInput, "MENU_COMMON: %s", why.c_str());
    }
    map.name_hash = CrcStringConst("MENU_COMMON");
    // Taken only after the last push_back, as growth would move the array.
    map.digital = bindings.data();
    map.digital_count = static_cast<uint32_t>(bindings.size());
  }
  return map;
}

// Writes the low byte first whatever the alignment of the target: 0x12345678 becomes 78 56 34 12.
// GetU32 is the inverse.
void PutU32(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
  at[2] = static_cast<uint8_t>(v >> 16);
  at[3] = static_cast<uint8_t>(v >> 24);
}
void PutU16(uint8_t* at, uint16_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}
// Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or more
// would be shifted into the sign bit.
uint32_t GetU32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
         static_cast<uint32_t>(at[3]) << 24;
}

// Bindings are used in place in the block: their native layout is the
// block's (little-endian, no pointers).
static_assert(offsetof(DigitalBinding, button_index) == 2 && offsetof(DigitalBinding, event_mask) == 4 &&
              offsetof(DigitalBinding, gate_hash) == 8 && offsetof(DigitalBinding, tag_id) == 12 &&
              offsetof(DigitalBinding, parameter_hash) == 16 && offsetof(DigitalBinding, pressed) == 20 &&
              offsetof(DigitalBinding, remap_hash) == 24 && sizeof(DigitalBinding) == 28);
// These are the offsets WriteAnalog uses. A member that moves stops the build here, and the writer
// must then follow it.
static_assert(offsetof(AnalogBinding, axis_index) == 2 && offsetof(AnalogBinding, tag_id) == 4 &&
              offsetof(AnalogBinding, kind_hash) == 8 && offsetof(AnalogBinding, gate_hash) == 12 &&
              offsetof(AnalogBinding, parameter_hash) == 16 && offsetof(AnalogBinding, remap_hash) == 20 &&
              sizeof(AnalogBinding) == 24);

// Bytes 14, 15 and 20 to 23, pressed among them, are not written here. They keep the zeros from
// Build's memset, so a packed binding starts out as not pressed.
void WriteDigital(uint8_t* at, const DigitalBinding& b) {
  at[0] = b.device_slot;
  at[1] = b.tag_table;
  PutU16(at + 2, b.button_index);
  PutU32(at + 4, b.event_mask);
  PutU32(at + 8, b.gate_hash);
  PutU16(at + 12, b.tag_id);
  PutU32(at + 16, b.parameter_hash);
  PutU32(at + 24, b.remap_hash);
}
// Bytes 6 and 7 are a gap in the layout and stay zero from Build's memset.
void WriteAnalog(uint8_t* at, const AnalogBinding& b) {
  at[0] = b.device_slot;
  at[1] = b.tag_table;
  PutU16(at + 2, b.axis_index);
  PutU16(at + 4, b.tag_id);
  PutU32(at + 8, b.kind_hash);
  PutU32(at + 12, b.gate_hash);
  PutU32(at + 16, b.parameter_hash);
  PutU32(at + 20, b.remap_hash);
}

// The run-long map records contexts bind, one a map name (two maps of one
// name in a file have a record each).
std::deque<InputMap>& MapRecords() {
  // A deque, because contexts, views and next_map hold pointers to its records: emplace_back
  // leaves existing elements in place, where a vector could move them.
  static std::deque<InputMap> records;
  return records;
}

// The reading list of the controls file, until the next Reset.
ControlsFileMaps& ReadingList() {
  static ControlsFileMaps maps;
  return maps;
}

}  // namespace

CInputMapTable& CInputMapTable::Get() {
  static CInputMapTable table;
  return table;
}

InputMap* CInputMapTable::Find(uint32_t name_hash) {
  // Packed maps are searched before the built-in menu map, so a file's own MENU_COMMON replaces
  // it. Of two maps with one name the first is found, and an unknown hash gives null.
  for (InputMap* map : Get().views_)
    if (map->name_hash == name_hash) return map;
  InputMap& menu = MenuMap();
  return name_hash == menu.name_hash ? &menu : nullptr;
}

void CInputMapTable::SetLoaded(ControlsFileMaps* maps) {
  maps_ = maps;
  // Set for an empty list too, so that a missing file is not tried again on every call.
  loaded_ = true;
}

uint64_t CInputMapTable::GetPackedSize() {
  // Build depends on this call as well: it is what fills maps_ before the packing starts.
  EnsureControlsFileLoaded();
  if (maps_ == nullptr) return kHeaderBytes;
  return kHeaderBytes + uint64_t{kEntryBytes} * maps_->maps.size() + uint64_t{kDigitalBytes} * maps_->DigitalCount() +
         uint64_t{kAnalogBytes} * maps_->AnalogCount();
}

// Gives a map the record its name had earlier in the run, so a context bound before a Reset sees
// the new bindings through its old pointer. Example: for maps A, B, A the second A finds the first
// record in use and gets a third one; after a Reset the same order finds the same three records. A
// null return means the limit is reached.
InputMap* CInputMapTable::RecordFor(uint32_t name_hash, size_t used_from) {
  std::deque<InputMap>& records = MapRecords();
  for (InputMap& record : records) {
    if (record.name_hash != name_hash) continue;
    bool used = false;
    for (size_t i = used_from; i < views_.size() && !used; ++i) used = views_[i] == &record;
    if (!used) return &record;
  }
  // Records are not removed, so the limit counts the names of the whole run and not just those of
  // the current block.
  if (records.size() >= kMaxMapNames) return nullptr;
  InputMap& record = records.emplace_back();
  record.name_hash = name_hash;
  return &record;
}

void CInputMapTable::BindViews(uint8_t* block, uint32_t count) {
  views_.clear();
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* entry = block + kHeaderBytes + uint64_t{kEntryBytes} * i;
    InputMap* view = RecordFor(GetU32(entry), 0);
    if (view == nullptr) {
      LOG_ERROR(logcat::kInput, "input maps: more than %zu map names in one run", kMaxMapNames);
      // Reset empties views_, and that is how Build and Attach notice the failure: the size no
      // longer equals their count.
      Reset();
      return;
    }
    // Added at once, because RecordFor reads views_ to see which records are taken.
    views_.push_back(view);
    view->next_map_hash = GetU32(entry + 4);
    view->digital_count = GetU32(entry + 12);
    // Offsets count from the start of the block. The bindings are used where they lie, run-time
    // bytes included, so the block must stay writable and alive until Reset.
    view->digital = view->digital_count != 0 ? reinterpret_cast<DigitalBinding*>(block + GetU32(entry + 8)) : nullptr;
    view->analog_count = GetU32(entry + 24);
    view->analog = view->analog_count != 0 ? reinterpret_cast<AnalogBinding*>(block + GetU32(entry + 20)) : nullptr;
  }
}

// Needs every view bound first, since a map may name one that comes later in the block. An unknown
// next name leaves the link null.
void CInputMapTable::ResolveNextMaps(uint8_t* block) {
  const uint32_t count = static_cast<uint32_t>(views_.size());
  for (uint32_t i = 0; i < count; ++i) {
    InputMap* view = views_[i];
    view->next_map = nullptr;
    uint32_t next_offset = 0;
    // A zero hash means no next map and skips the search; otherwise the first map of that name is
    // taken.
    for (uint32_t j = 0; j < count && view->next_map_hash != 0; ++j) {
      if (views_[j]->name_hash != view->next_map_hash) continue;
      view->next_map = views_[j];
      next_offset = kHeaderBytes + kEntryBytes * j;
      break;
    }
    // The entry gets the link as an offset as well. Zero can stand for none because the entries
    // begin after the header.
    PutU32(block + kHeaderBytes + uint64_t{kEntryBytes} * i + 32, next_offset);
  }
  // A chain that comes back to a map it passed ends before the repeat.
  for (InputMap* start : views_) {
    std::vector<const InputMap*> seen{start};
    for (InputMap* map = start; map->next_map != nullptr; map = map->next_map) {
      // Example: for A to B to C to A, the walk from A has seen all three when C points back, so
      // C's link is cut and the chain is A, B, C. A map that names itself is cut in the first
      // step.
      if (std::find(seen.begin(), seen.end(), map->next_map) != seen.end()) {
        map->next_map = nullptr;
        break;
      }
      seen.push_back(map->next_map);
    }
  }
}

bool CInputMapTable::Build(void* block, uint64_t block_bytes) {
  // A bound block is not replaced; Reset has to come first.
  if (block_ != nullptr) return false;
  // Must come before maps_ is tested, as it may load the controls file.
  const uint64_t needed = GetPackedSize();
  if (maps_ == nullptr || maps_->maps.empty() || block == nullptr || needed > block_bytes) {
    Reset();
    return false;
  }
  uint8_t* bytes = static_cast<uint8_t*>(block);
  // The zeros matter: the writers below skip the run-time bytes and gaps of the bindings.
  std::memset(bytes, 0, static_cast<size_t>(block_bytes));
  const uint32_t count = static_cast<uint32_t>(maps_->maps.size());
  PutU32(bytes, kMagic);
  PutU32(bytes + 4, count);
  // Two cursors, one for all button arrays and one for all axis arrays behind them. Example: if
  // the first map has 2 buttons, the second map's button offset is 2 * kDigitalBytes further on.
  uint64_t digital_at = kHeaderBytes + uint64_t{kEntryBytes} * count;
  uint64_t analog_at = digital_at + uint64_t{kDigitalBytes} * maps_->DigitalCount();
  uint32_t i = 0;
  for (const ControlsFileMap& m : maps_->maps) {
    uint8_t* entry = bytes + kHeaderBytes + uint64_t{kEntryBytes} * i++;
    const uint32_t digital = static_cast<uint32_t>(m.digital.size());
    const uint32_t analog = static_cast<uint32_t>(m.analog.size());
    PutU32(entry, m.map.name_hash);
    PutU32(entry + 4, m.map.next_map_hash);
    // An empty array gets offset 0 instead of the cursor, which would be the start of another
    // map's array.
    PutU32(entry + 8, digital != 0 ? static_cast<uint32_t>(digital_at) : 0);
    PutU32(entry + 12, digital);
    // The count is stored a second time here; BindViews reads the one at offset 12. The axis count
    // is doubled in the same way at 24 and 28.
    PutU32(entry + 16, digital);
    PutU32(entry + 20, analog != 0 ? static_cast<uint32_t>(analog_at) : 0);
    PutU32(entry + 24, analog);
    PutU32(entry + 28, analog);
    for (const DigitalBinding& b : m.digital) {
      WriteDigital(bytes + digital_at, b);
      digital_at += kDigitalBytes;
    }
    for (const AnalogBinding& b : m.analog) {
      WriteAnalog(bytes + analog_at, b);
      analog_at += kAnalogBytes;
    }
  }
  BindViews(bytes, count);
  if (views_.size() != count) return false;
  ResolveNextMaps(bytes);
  // Set last, so a failed build does not leave the table holding the block.
  block_ = block;
  block_bytes_ = block_bytes;
  return true;
}

// Checks the header, the entry range and each binding array before any view is bound, since
// BindViews follows the offsets without tests of its own. A refusal resets the table, which drops
// the reading list too.
bool CInputMapTable::Attach(void* block, uint64_t block_bytes) {
  if (block_ != nullptr) return false;
  uint8_t* bytes = static_cast<uint8_t*>(block);
  auto refuse = [&](const char* why) {
    LOG_WARN(logcat::kInput, "input maps: packed block refused: %s", why);
    Reset();
    return false;
  };
  // The size is tested before the magic is read, so a block shorter than a header is not touched.
  if (bytes == nullptr || block_bytes < kHeaderBytes || GetU32(bytes) != kMagic) return refuse("no magic");
  const uint64_t count = GetU32(bytes + 4);
  if (count > kMaxMapNames) return refuse("too many maps");
  const uint64_t entries_end = kHeaderBytes + kEntryBytes * count;
  if (entries_end > block_bytes) return refuse("the entries pass the block's end");
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* entry = bytes + kHeaderBytes + kEntryBytes * i;
    const struct {
      uint64_t offset, count, size;
    } arrays[2] = {{GetU32(entry + 8), GetU32(entry + 12), kDigitalBytes},
                   {GetU32(entry + 20), GetU32(entry + 24), kAnalogBytes}};
    for (const auto& a : arrays) {
      // An empty array's offset is not checked because BindViews ignores it.
      if (a.count == 0) continue;
      // Offset and count are 32-bit values widened to 64 bits, so the end of the array is computed
      // without wrapping. The multiple of 4 is needed because the bindings are accessed in place
      // through their 32-bit members.
      if (a.offset < entries_end || a.offset % 4 != 0 || a.offset + a.count * a.size > block_bytes)
        return refuse("a binding array lies outside the block");
    }
  }
  BindViews(bytes, static_cast<uint32_t>(count));
  if (views_.size() != count) return false;
  ResolveNextMaps(bytes);
  block_ = block;
  block_bytes_ = block_bytes;
  return true;
}

void CInputMapTable::Reset() {
  // The records stay with their names and are only emptied, so a context still bound to one walks
  // a map without bindings until the next Build or Attach fills it. The block itself is not freed.
  for (InputMap& record : MapRecords()) {
    record.digital = nullptr;
    record.digital_count = 0;
    record.analog = nullptr;
    record.analog_count = 0;
    record.next_map = nullptr;
  }
  views_.clear();
  block_ = nullptr;
  block_bytes_ = 0;
  ReadingList().maps.clear();
  maps_ = nullptr;
  // The next size query or Build reads the controls file again, so remaps made in the old list are
  // gone.
  loaded_ = false;
}

void LoadControlsText(std::string_view text, const char* source) {
  ControlsFileMaps& maps = ReadingList();
  std::vector<std::string> messages;
  ParseControlsFile(text, source, &maps, &messages);
  for (const std::string& message : messages) LOG_WARN(logcat::kInput, "%s", message.c_str());
  LOG_INFO(logcat::kInput, "%s: %zu input maps, %zu button and %zu axis bindings, %zu lines refused", source,
           maps.maps.size(), maps.DigitalCount(), maps.AnalogCount(), messages.size());
  // Marks the list as loaded, so text given here directly keeps EnsureControlsFileLoaded from
  // reading the file.
  CInputMapTable::Get().SetLoaded(&maps);
}

void EnsureControlsFileLoaded() {
  if (CInputMapTable::Get().Loaded()) return;
  CFileStream stream(kControlsFileName, "rb");
  std::string text;
  if (stream.IsOpen()) {
    const uint32_t size = stream.GetSize();
    text.resize(size);
    // Cut to the count actually read, so a short read leaves no zero bytes at the end for the
    // parser.
    if (size > 0) text.resize(stream.Read(text.data(), 1, size));
  }
  if (!stream.IsOpen()) {
    LOG_WARN(logcat::kFiles, "%s cannot be opened: no input maps from it", kControlsFileName);
    ReadingList().maps.clear();
    // An empty list counts as loaded: the warning comes once, and Build then refuses because there
    // are no maps.
    CInputMapTable::Get().SetLoaded(&ReadingList());
    return;
  }
  LoadControlsText(text, kControlsFileName);
}

// Searches the map itself before its next maps, so the nearest binding wins. The result points
// into the map's own array and lasts no longer than that array.
DigitalBinding* FindBindingByTag(InputMap* map, uint16_t tag_id) {
  for (int n = 0; map != nullptr && n < kMaxInputMapChain; ++n, map = map->next_map) {
    for (uint32_t i = 0; map->digital != nullptr && i < map->digital_count; ++i)
      if (map->digital[i].tag_id == tag_id) return &map->digital[i];
  }
  return nullptr;
}

namespace {
// Calls visit(binding) for the loaded maps' button bindings with the remap
// tag on the slot until it answers false.
template <class Visit>
void ForEachRemappedBinding(uint32_t remap_hash, uint8_t device_slot, Visit visit) {
  ControlsFileMaps* maps = CInputMapTable::Get().LoadedMaps();
  // Zero means no remap tag; searching for it would match the bindings that have none.
  if (maps == nullptr || remap_hash == 0) return;
  for (ControlsFileMap& map : maps->maps)
    for (DigitalBinding& binding : map.digital)
      if (binding.remap_hash == remap_hash && binding.device_slot == device_slot && !visit(binding)) return;
}
}  // namespace

bool RemapDigitalBindings(uint32_t remap_hash, uint8_t device_slot, uint16_t button_index) {
  bool changed = false;
  ForEachRemappedBinding(remap_hash, device_slot, [&](DigitalBinding& binding) {
    // Compared before the store, and one difference is enough. Example: bindings on buttons 3 and
    // 5 remapped to 5 give true, and the same call again gives false.
    changed = changed || binding.button_index != button_index;
    binding.button_index = button_index;
    return true;
  });
  if (changed)
    LOG_INFO(logcat::kInput, "remap 0x%08X on slot %u: button %u", remap_hash, device_slot, button_index);
  return changed;
}

DigitalBinding* FindDigitalBindingByRemapTag(uint32_t remap_hash, uint8_t device_slot) {
  DigitalBinding* found = nullptr;
  ForEachRemappedBinding(remap_hash, device_slot, [&](DigitalBinding& binding) {
    found = &binding;
    // Stops at the first match. The pointer leads into the reading list, so it ends with the next
    // Reset.
    return false;
  });
  return found;
}

// Takes no device slot, unlike the button search: the first axis binding with the tag is returned
// whatever its slot.
AnalogBinding* FindAnalogBindingByRemapTag(uint32_t remap_hash) {
  ControlsFileMaps* maps = CInputMapTable::Get().LoadedMaps();
  if (maps == nullptr || remap_hash == 0) return nullptr;
  for (ControlsFileMap& map : maps->maps)
    for (AnalogBinding& binding : map.analog)
      if (binding.remap_hash == remap_hash) return &binding;
  return nullptr;
}
