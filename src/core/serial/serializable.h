#pragma once
// Serialisable objects and their object ids.
//
// While ids are on, every CSerializable is linked into one program-wide live
// list (oldest first) and carries a 31-bit id. Ids 0 and 1 are never handed
// out: 0 stands for no object and the counter starts at 1, so the first
// object of a level gets 2. References between objects travel in bit streams
// as these ids (see object_ref.h).
//
// Passes: every serialiser takes a pass number; even passes write, odd passes
// read. 0/1 carry what a reader needs before any object exists, 2/3 the
// references, 4/5 the plain values.
//
// The id state is main-thread only.
#include <cstdint>

class CBitStream;

class CSerializable {
 public:
  // Id word of an object outside the scheme (built while ids were off).
  static constexpr uint32_t kNoIdWord = 0xFFFFFFFFu;
  static constexpr uint32_t kDefaultIdWidth = 32;
  // Largest id an id word can carry (31 bits).
  static constexpr uint32_t kMaxId = 0x7FFFFFFFu;

  // Links the object at the tail of the live list and gives it the next id
  // while ids are on; otherwise leaves it outside the scheme.
  CSerializable();
  CSerializable(const CSerializable&) = delete;
  CSerializable& operator=(const CSerializable&) = delete;
  // Unlinks the object and drops its id.
  virtual ~CSerializable();

  virtual uint32_t GetVersion() const { return 5; }
  virtual void Serialize(CBitStream& stream, int pass) = 0;
  virtual const char* GetClassName() const = 0;
  // The class-table index of the object's class, -1 when it is not
  // registered (or no class table exists yet). Asks the resolver installed by
  // the class table.
  virtual int GetClassIndex() const;

  // The class table installs its look-up here; nullptr removes it.
  using ClassIndexResolver = int (*)(const CSerializable& object);
  static void SetClassIndexResolver(ClassIndexResolver resolver);

  // Moves `object` to `id`, keeping the id table and the highest id current.
  static void AssignId(CSerializable* object, uint32_t id);
  // Stores the id, keeping the flag; touches neither the table nor the
  // highest id.
  static void SetId(CSerializable* object, uint32_t id);
  static uint32_t GetId(const CSerializable* object) { return object->id_word_ >> 1; }
  // Sets the flag bit when `flag` is true; false leaves it unchanged.
  static void SetFlag(CSerializable* object, bool flag);
  static bool GetFlag(const CSerializable* object) { return (object->id_word_ & 1u) != 0; }
  static uint32_t GetIdWord(const CSerializable* object) { return object->id_word_; }

  // The live object with `id` (the oldest, should two share it), null for 0
  // or when none has it. Outside the id table the answer comes from an index
  // kept in step with the live list, so a look-up does not walk the list.
  static CSerializable* FindById(uint32_t id);
  // Same answers without the early test for 0.
  static CSerializable* FindByIdUnchecked(uint32_t id);

  // A snapshot writer renumbers the live objects for its stream, but every
  // id the program stored before (a member, a list of ids) still means the
  // object that held it then. Between KeepStoredIds and ReleaseStoredIds,
  // FindById answers from the ids the live objects held when KeepStoredIds
  // ran, whatever SetId gives them since; an object that leaves the scheme
  // meanwhile is no longer found, and one created meanwhile is not found by
  // id. GetId keeps giving the current (stream) id.
  static void KeepStoredIds();
  static void ReleaseStoredIds();
  static bool StoredIdsKept();

  // Flags every live object; the marked highest id becomes the highest id.
  static void MarkAllObjects();
  // Builds the direct id table of `count` entries (entry k holds id k + 2)
  // from the live list. Objects whose id lies outside 2..count+1 get no entry
  // and are found by the list walk. False, and no table, when `count` is 0 or
  // larger than any id could need. A previous table is released first.
  static bool BuildIdTable(uint32_t count);
  static void FreeIdTable();
  static uint32_t IdTableSize();

  // Program-wide id state.
  static bool IdsOn();
  // Returns the previous value.
  static bool SetIdsOn(bool on);
  static uint32_t HighestId();
  static void SetHighestId(uint32_t id);
  static uint32_t MarkedHighestId();
  // Bits of an id in an object reference (1..32). SetIdWidth refuses any
  // other width and returns false.
  static uint32_t IdWidth();
  static bool SetIdWidth(uint32_t width);

  // Oldest live object and the next one after `object`.
  static CSerializable* FirstObject();
  static CSerializable* NextObject(const CSerializable* object) { return object->next_; }

  // Teardown at a change of application state: empties the live list without
  // touching the objects (their memory goes with the engine heap), puts the
  // tail back at the head, the highest id back to 1, the id width back to 32,
  // and releases any id table. An object of an earlier list that is destroyed
  // later leaves the new list alone.
  static void ResetIds();

  // Makes the live list exactly `objects` (count entries, in that order) and
  // the highest id the id of the last one; used when a snapshot has been read.
  // Live objects that are not among them leave the scheme: they are unlinked
  // and their id word becomes all ones. Null entries are skipped.
  static void RebuildLiveList(CSerializable* const* objects, uint32_t count);

  // Takes a live object out of the scheme as its destructor would (unlinked,
  // its id dropped), for an object that is saved through its owner.
  static void UnlinkFromLiveList(CSerializable* object);

 private:
  void Unlink();
  void LeaveScheme();

  uint32_t id_word_;
  CSerializable* next_;
  CSerializable** back_link_;
  // Which live list the object joined; a teardown starts a new one.
  uint32_t list_generation_;
};

// Keeps ids off for its lifetime (objects that must not be saved or
// replicated), restoring the previous setting afterwards.
class CSerializableIdsOff {
 public:
  CSerializableIdsOff() : previous_(CSerializable::SetIdsOn(false)) {}
  ~CSerializableIdsOff() { CSerializable::SetIdsOn(previous_); }
  CSerializableIdsOff(const CSerializableIdsOff&) = delete;
  CSerializableIdsOff& operator=(const CSerializableIdsOff&) = delete;

 private:
  bool previous_;
};

// Constructs an object that receives exactly `id`: the highest id is set to
// id - 1 around `construct` and then raised back to the larger of its saved
// and new values. `construct` returns the new object.
template <class Construct>
auto ConstructWithId(uint32_t id, Construct construct) -> decltype(construct()) {
  const uint32_t saved = CSerializable::HighestId();
  CSerializable::SetHighestId(id - 1);
  auto object = construct();
  const uint32_t now = CSerializable::HighestId();
  CSerializable::SetHighestId(saved > now ? saved : now);
  return object;
}
