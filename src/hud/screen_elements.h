#pragma once
// Screen elements on the 640 by 480 screen: a rectangle with colours, a
// centring flag and a counted render primitive that draws its background.
// The replay controls overlay is one with three plain children; list
// entries label the rows of a screen list. Each destructor releases what
// its class owns, then its base's; every element's ends by dropping its
// reference on the render primitive.
#include <cstdint>
#include <string>

class CRenderPrimitive;

class CScreenElement {
 public:
  CScreenElement() = default;
  virtual ~CScreenElement();
  CScreenElement(const CScreenElement&) = delete;
  CScreenElement& operator=(const CScreenElement&) = delete;
  // Holds one reference on the primitive (the old one is released).
  void SetPrimitive(CRenderPrimitive* primitive);
  CRenderPrimitive* Primitive() const { return primitive_; }

  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
  uint32_t colour = 0xFFFFFFFFu;
  uint32_t border_colour = 0xFFFFFFFFu;
  bool centred = false;

 private:
  CRenderPrimitive* primitive_ = nullptr;
};

// A plain element that draws only its background.
class CScreenBox : public CScreenElement {};

// The replay controls overlay ("UI.Replay.Title", "UI.Replay.Play",
// "UI.Replay.Pause"): it owns its three child elements.
class CReplayControlsPanel : public CScreenElement {
 public:
  static constexpr int kChildren = 3;
  CReplayControlsPanel();
  ~CReplayControlsPanel() override;
  CScreenElement* children[kChildren] = {};
};

// A row of a screen list: two colours and a label each kind supplies.
class CListEntry {
 public:
  CListEntry() = default;
  virtual ~CListEntry() = default;
  CListEntry(const CListEntry&) = delete;
  CListEntry& operator=(const CListEntry&) = delete;
  virtual const char* Label() const { return ""; }
  uint32_t colour = 0xFFFFFFFFu;
  uint32_t selected_colour = 0xFFFFFF00u;
};

// An entry for an object, labelled with its own narrow copy of the object's
// wide name (up to 32 bytes with the terminator).
class CNamedListEntry : public CListEntry {
 public:
  static constexpr size_t kNameBytes = 32;
  CNamedListEntry(const void* object, const char16_t* name);
  ~CNamedListEntry() override;
  const char* Label() const override { return name_; }
  const void* Object() const { return object_; }

 private:
  const void* object_ = nullptr;
  char* name_ = nullptr;
};

// An entry labelled with its own copy of a text.
class CScreenTextEntry : public CListEntry {
 public:
  explicit CScreenTextEntry(const char* text) : text_(text != nullptr ? text : "") {}
  const char* Label() const override { return text_.c_str(); }

 private:
  std::string text_;
};

// An entry for an object labelled with a text all such entries share.
class CStateListEntry : public CListEntry {
 public:
  CStateListEntry(const void* object, const char* shared_label) : object_(object), label_(shared_label) {}
  const char* Label() const override { return label_ != nullptr ? label_ : ""; }
  const void* Object() const { return object_; }

 private:
  const void* object_ = nullptr;
  const char* label_ = nullptr;
};
