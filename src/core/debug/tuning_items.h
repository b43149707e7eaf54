#pragma once
// Items of the realtime tuning overlay: groups that open and close, and float
// items that step a variable owned by their caller.
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

class CTuningItem {
 public:
  static constexpr size_t kNameCapacity = 64;  // names keep at most 63 characters
  static constexpr size_t kTextBufferSize = 256;

  CTuningItem(CTuningItem* parent, const char* name);
  virtual ~CTuningItem() = default;
  CTuningItem(const CTuningItem&) = delete;
  CTuningItem& operator=(const CTuningItem&) = delete;

  virtual void Increase() {}
  virtual void Decrease() {}
  // Writes the item's line into the buffer (at most `size` bytes, terminated).
  virtual void Format(char* buffer, size_t size) const;
  virtual void SetName(const char* name);
  virtual bool HasChildren() const { return false; }
  // Appends the items shown below this one.
  virtual void CollectVisible(std::vector<CTuningItem*>& list) const { (void)list; }
  virtual void AddChild(CTuningItem* item) { (void)item; }
  virtual int GetIndent() const;

  // Other names of the same operations.
  void GetText(char* buffer, size_t size) const { Format(buffer, size); }
  void AddVisible(std::vector<CTuningItem*>& list) const { CollectVisible(list); }

  const char* Name() const { return name_; }
  CTuningItem* Parent() const { return parent_; }

 private:
  char name_[kNameCapacity] = {};
  CTuningItem* parent_;
};

// A group owns its children. A group whose name ends in '+' starts expanded
// (the '+' stays part of the name).
class CTuningGroup final : public CTuningItem {
 public:
  static constexpr uint32_t kFlagExpanded = 1u << 0;

  // `text` is an optional second label; it is not copied and must outlive the group.
  CTuningGroup(CTuningItem* parent, const char* name, const char* text);
  ~CTuningGroup() override;

  void Increase() override { flags_ |= kFlagExpanded; }
  void Decrease() override { flags_ &= ~kFlagExpanded; }
  void Format(char* buffer, size_t size) const override;
  bool HasChildren() const override { return !children_.empty(); }
  void CollectVisible(std::vector<CTuningItem*>& list) const override;
  void AddChild(CTuningItem* item) override;

  bool IsExpanded() const { return (flags_ & kFlagExpanded) != 0; }
  uint32_t Flags() const { return flags_; }
  const char* Text() const { return text_; }
  const std::vector<CTuningItem*>& Children() const { return children_; }

 private:
  std::vector<CTuningItem*> children_;
  uint32_t flags_ = 0;
  const char* text_;
};
using CTuningPage = CTuningGroup;

// A float item steps the caller's variable by its step. It has no bounds
// unless a range is set, which then clamps every step.
class CTuningFloat final : public CTuningItem {
 public:
  CTuningFloat(CTuningItem* parent, const char* name, float* value, float step);

  void Increase() override;
  void Decrease() override;
  void Format(char* buffer, size_t size) const override;

  // Clamps the value to [minimum, maximum] on every step; refused (false)
  // when minimum > maximum or either is not a number.
  bool SetRange(float minimum, float maximum);
  float Step() const { return step_; }

 private:
  void Apply(float delta);

  float* value_;
  float step_;
  bool ranged_ = false;
  float minimum_ = 0.0f;
  float maximum_ = 0.0f;
};

// Items live on the runtime heap, outside the engine heap, so that they
// outlast every change of state (the engine heap is reset then, and the
// overlay keeps its roots for the whole run). MakeTuningItem constructs one
// there (null when the runtime heap has no memory); DestroyTuningItem gives
// it back, taking a group's children along.
void* AllocTuningItem(size_t size);
void DestroyTuningItem(CTuningItem* item);

template <typename Item, typename... Args>
Item* MakeTuningItem(Args... args) {
  void* memory = AllocTuningItem(sizeof(Item));
  return memory ? new (memory) Item(args...) : nullptr;
}
