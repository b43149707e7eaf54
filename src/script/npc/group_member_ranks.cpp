#include "script/npc/group_member_ranks.h"

#include "foundation/class_table.h"

namespace {
int g_member_elite_index = -1;
const CClassRegistrar g_member_elite_registrar("CMemberElite", &CMemberElite::Create, g_member_elite_index);
}  // namespace

CSerializable* CMemberElite::Create() { return CreateClassTableObject<CMemberElite>(); }
int CMemberElite::ClassIndex() { return g_member_elite_index; }

namespace {
int g_member_fodder_index = -1;
const CClassRegistrar g_member_fodder_registrar("CMemberFodder", &CMemberFodder::Create,
                                                g_member_fodder_index);
}  // namespace

CSerializable* CMemberFodder::Create() { return CreateClassTableObject<CMemberFodder>(); }
int CMemberFodder::ClassIndex() { return g_member_fodder_index; }

namespace {
int g_member_mp_index = -1;
const CClassRegistrar g_member_mp_registrar("CMemberMP", &CMemberMP::Create, g_member_mp_index);
}  // namespace

CSerializable* CMemberMP::Create() { return CreateClassTableObject<CMemberMP>(); }
int CMemberMP::ClassIndex() { return g_member_mp_index; }

namespace {
int g_member_officer_index = -1;
const CClassRegistrar g_member_officer_registrar("CMemberOfficer", &CMemberOfficer::Create,
                                                 g_member_officer_index);
}  // namespace

CSerializable* CMemberOfficer::Create() { return CreateClassTableObject<CMemberOfficer>(); }
int CMemberOfficer::ClassIndex() { return g_member_officer_index; }

namespace {
int g_member_player_index = -1;
const CClassRegistrar g_member_player_registrar("CMemberPlayer", &CMemberPlayer::Create,
                                                g_member_player_index);
}  // namespace

CSerializable* CMemberPlayer::Create() { return CreateClassTableObject<CMemberPlayer>(); }
int CMemberPlayer::ClassIndex() { return g_member_player_index; }

namespace {
int g_member_regular_index = -1;
const CClassRegistrar g_member_regular_registrar("CMemberRegular", &CMemberRegular::Create,
                                                 g_member_regular_index);
}  // namespace

CSerializable* CMemberRegular::Create() { return CreateClassTableObject<CMemberRegular>(); }
int CMemberRegular::ClassIndex() { return g_member_regular_index; }

namespace {
int g_member_rookie_index = -1;
const CClassRegistrar g_member_rookie_registrar("CMemberRookie", &CMemberRookie::Create,
                                                g_member_rookie_index);
}  // namespace

CSerializable* CMemberRookie::Create() { return CreateClassTableObject<CMemberRookie>(); }
int CMemberRookie::ClassIndex() { return g_member_rookie_index; }
