#pragma once
// The render-setting object: a plain game object that the level package
// places (its own section of 240-byte game-object images) and that the
// renderer and the effects find through the settings slots: each one takes a
// slot of its own (keyed by its name hash, one reference held by the slot)
// while the table has room. It adds nothing to the game object: it reports
// itself as a CGameObject, binds and draws as one, and cannot be damaged
// (the loader gives it -1 hit points).
#include <cstdint>

#include "world/game_object.h"

struct SettingsSlot;

class CRenderSettingObject : public CGameObject {
 public:
  CRenderSettingObject() = default;
  CRenderSettingObject(const CRenderSettingObject& other) : CGameObject(other) {}

  VornUnknown* Clone() const override { return new CRenderSettingObject(*this); }
  const char* GetClassName() const override { return "CRenderSettingObject"; }
};

// Appends the object to the settings slots when fewer than 32 are taken;
// false (and the object stays out of the table) when the table is full.
bool RegisterRenderSettingObject(CRenderSettingObject* object);

// The effects' apply of a slot that holds a render-setting object: the slot
// becomes the table's current one. False for a slot of another kind.
bool ApplyRenderSetting(SettingsSlot& slot);

// The package's objects go: every slot holding a render-setting object drops
// its reference and keeps its key with no settings (the table is emptied at
// the teardown that follows).
void ReleaseRenderSettingObjects();

// How many slots hold render-setting objects.
uint32_t RenderSettingObjectCount();
