#pragma once
// The input maps that contexts bind by name: the menus' map "MENU_COMMON"
// is built here in code (the pad's buttons on the active controller bound to
// the 24 menu tags); the others are the controls file's, read from the
// packed controller maps.
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/input/input_map.h"

// Button indices of a pad's device record: 0 to 7 the digital buttons, 8 to
// 15 the analog buttons as buttons, 16 to 23 the stick directions.
enum PadButtonIndex : uint16_t {
  kButtonUp = 0,
  kButtonDown = 1,
  kButtonLeft = 2,
  kButtonRight = 3,
  kButtonStart = 4,
  kButtonBack = 5,
  kButtonLeftThumb = 6,
  kButtonRightThumb = 7,
  kButtonAction = 8,
  kButtonCancel = 9,
  kButtonX = 10,
  kButtonY = 11,
  kButtonBlack = 12,
  kButtonWhite = 13,
  kButtonLeftTrigger = 14,
  kButtonRightTrigger = 15,
  kButtonLeftStickLeft = 16,
  kButtonLeftStickRight = 17,
  kButtonLeftStickUp = 18,
  kButtonLeftStickDown = 19,
};

// The menu tags: the first 24 input tags, which the menus' latches keep.
enum MenuTag : uint16_t {
  kMenuAction = 0,
  kMenuUp = 1,
  kMenuDown = 2,
  kMenuLeft = 3,
  kMenuRight = 4,
  kMenuBack = 5,
  kMenuStart = 6,
  kMenuDelete = 7,
  kMenuWhite = 8,
  kMenuBlack = 9,
  kMenuYButton = 10,
  kMenuBButton = 11,
  kMenuLeftTrigger = 12,
  kMenuRightTrigger = 13,
  kMenuLeftThumb = 14,
  kMenuRightThumb = 15,
  kMenuKeyboard = 16,
  kMenuMouseClick = 17,
  kMenuMouseDoubleClick = 18,
  kMenuMouseLeftDown = 19,
  kMenuMouseMove = 20,
  kMenuRefresh = 21,
  kMenuTypedCharacter = 22,
  kMenuBackspace = 23,
};
inline constexpr uint32_t kMenuTagCount = 24;

// The device slot of the active controller.
inline constexpr uint8_t kActiveControllerDeviceSlot = 10;

// Event mask of a binding that fires on the press.
inline constexpr uint32_t kBindingOnDown = 0x1;

struct ControlsFileMaps;

// The packed maps that contexts bind by name. The block: u32 magic
// 0x27ADE943, u32 map count, one 36-byte entry a map (u32 name hash, u32
// next-map hash, the digital bindings {u32 offset, u32 count, u32 capacity},
// the analog bindings likewise, u32 offset of the next map's entry or 0),
// then every map's digital bindings (28 bytes each) in map order, then every
// map's analog bindings (24 bytes each). Offsets count from the block's
// start. Contexts see the maps through run-long map records, one a map name,
// that point into the block while it is held and hold no bindings after a
// Reset, so a context kept across a change of state points at no freed
// memory and finds its map again once the maps are packed anew.
class CInputMapTable {
 public:
  static constexpr uint32_t kMagic = 0x27ADE943u;
  static constexpr uint32_t kHeaderBytes = 8;
  static constexpr uint32_t kEntryBytes = 36;
  static constexpr uint32_t kDigitalBytes = 28;
  static constexpr uint32_t kAnalogBytes = 24;
  // Distinct map names the run keeps records for.
  static constexpr size_t kMaxMapNames = 1024;

  static CInputMapTable& Get();
  // The map with that name hash: the first packed one, or the built-in
  // "MENU_COMMON" when the packed maps have none of that name; else null.
  static InputMap* Find(uint32_t name_hash);

  // Bytes the maps read from the controls file need packed (the file is read
  // first unless it has been).
  uint64_t GetPackedSize();
  // Packs the maps read into the block: false (the table empty) when the
  // table holds a block already, when there are no maps or when the block is
  // too small.
  bool Build(void* block, uint64_t block_bytes);
  // Takes a block packed before: false (the table empty) when the table holds
  // a block, the magic is wrong, the entries or any binding array or next-map
  // offset does not lie inside the block. A chain of next maps stops before
  // the first map it would repeat.
  bool Attach(void* block, uint64_t block_bytes);
  // Drops the block (it is not freed here), the maps read and the file's
  // read flag; the map records keep no bindings.
  void Reset();

  // The file's maps as read (the reading list); set up by
  // EnsureControlsFileLoaded.
  bool Loaded() const { return loaded_; }
  void SetLoaded(ControlsFileMaps* maps);
  // The maps as read (null before the file is read or after a Reset).
  ControlsFileMaps* LoadedMaps() const { return maps_; }
  void* Block() const { return block_; }
  uint64_t BlockBytes() const { return block_bytes_; }
  uint32_t Count() const { return static_cast<uint32_t>(views_.size()); }
  InputMap* MapAt(uint32_t i) const { return i < views_.size() ? views_[i] : nullptr; }

 private:
  CInputMapTable() = default;
  // Points the records at the block's entries (checked before).
  void BindViews(uint8_t* block, uint32_t count);
  InputMap* RecordFor(uint32_t name_hash, size_t used_from);
  void ResolveNextMaps(uint8_t* block);

  bool loaded_ = false;
  ControlsFileMaps* maps_ = nullptr;  // owned by the controls-file reader
  void* block_ = nullptr;
  uint64_t block_bytes_ = 0;
  std::vector<InputMap*> views_;
};

// The first button binding of the tag in the map, then in its next map and
// so on along the chain; null when none (or for a null map).
DigitalBinding* FindBindingByTag(InputMap* map, uint16_t tag_id);
// In the maps as read: every button binding carrying the remap tag on that
// device slot takes the new button index; true when one changed. A remap
// hash of 0 (no remap tag) names no binding. The new index reaches the
// contexts when the maps are packed next.
bool RemapDigitalBindings(uint32_t remap_hash, uint8_t device_slot, uint16_t button_index);
// The first binding of the maps as read with the remap tag (and, for a
// button, on that device slot); null when none or for a remap hash of 0.
DigitalBinding* FindDigitalBindingByRemapTag(uint32_t remap_hash, uint8_t device_slot);
AnalogBinding* FindAnalogBindingByRemapTag(uint32_t remap_hash);

// Reads the controls file from the data root into the table's reading list
// unless it has been read since the last Reset; logs the file's name, its
// maps and bindings, and every line refused.
void EnsureControlsFileLoaded();
// The same from text (the packing of a file that is already in memory).
void LoadControlsText(std::string_view text, const char* source);
