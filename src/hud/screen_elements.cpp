/*
 * Manages what screen elements and list entries own: a counted primitive, three child elements and
 * a narrow name.
 */
#include "hud/screen_elements.h"

#include <cstring>

#include "render/render_primitive.h"

CScreenElement::~CScreenElement() { SetPrimitive(nullptr); }

void CScreenElement::SetPrimitive(CRenderPrimitive* primitive) {
  if (primitive == primitive_) return;
  // The new reference is taken before the old one is dropped; the same pointer returns earlier and
  // leaves the count alone.
  if (primitive != nullptr) primitive->AddRef();
  if (primitive_ != nullptr) primitive_->Release();
  primitive_ = primitive;
}

CReplayControlsPanel::CReplayControlsPanel() {
  for (CScreenElement*& child : children) child = new CScreenElement;
}

CReplayControlsPanel::~CReplayControlsPanel() {
  // The children first; the panel's own primitive goes last, with the base.
  for (CScreenElement*& child : children) {
    delete child;
    child = nullptr;
  }
}

CNamedListEntry::CNamedListEntry(const void* object, const char16_t* name) : object_(object) {
  name_ = new char[kNameBytes];
  size_t i = 0;
  // Stops at 31 characters, and anything outside ASCII becomes '?'. A null name gives an empty
  // label.
  if (name != nullptr)
    for (; i + 1 < kNameBytes && name[i] != 0; ++i) name_[i] = name[i] < 0x80 ? static_cast<char>(name[i]) : '?';
  name_[i] = 0;
}

CNamedListEntry::~CNamedListEntry() {
  object_ = nullptr;
  delete[] name_;
  name_ = nullptr;
}
