// Drives a soldier's requests with untrusted values, as scripts and the AI
// pass them: pose changes with any poses, variants, mixes and blends, paths
// with any points (not numbers included), kinds and end poses, weapon,
// indexed, hit and action requests, stops, clip events, throw requests,
// release points and scene requests, and frames of the animation update in
// between. Nothing may read outside the pose graph's tables, hang or leave a
// command without a clip.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "characters/soldier.h"
#include "core/debug/log.h"
#include "fuzz_soldier.h"
#include "world/world_services.h"
#include "core/serial/serializable.h"

namespace {

// Builds one small animation set in memory, then replays each fuzz input against one soldier as a
// run of short operations. The set is kept between runs, while the soldier and what the run
// creates are torn down at its end. The reader turns input bytes into operands, an operation's
// first byte chooses the request, and the operands that follow decide how far it gets past the
// soldier's checks. After each operation the pose, the queue length and each queued command are
// checked, so a trap follows directly on the request that broke a rule.
const std::vector<uint8_t>& SoldierRequestsSetImage() {
  // Built on the first call only; later runs share the same image, so the returned reference stays
  // valid for the whole process.
  static const std::vector<uint8_t> image = [] {
    std::string clips;
    for (const char* name : {"sld1_std_idle0",
                             "sld1_stdSight_idle0",
                             "sld1_knl_idle0",
                             "sld1_knlSight_idle0",
                             "sld1_std_toKnl_N",
                             "sld1_knl_toStd_N",
                             "sld1_std_turn",
                             "sld1_std_toStd_W",
                             "sld1_std_toStd_E",
                             "sld1_knlSightShiftLf_idle0",
                             "sld1_knlSightShiftLf_toKnlSight",
                             "sld1_stdSight_toStdSightOC_LF",
                             "sld1_stdSightOC_LF_idle0",
                             "sld1_std_toWlkRt_N_turn5",
                             "sld1_std_toWlkRt_W",
                             "sld1_wlkRt_toStd_N_turn5",
                             "sld1_wlkLf_toStd_N_turn5",
                             "sld1_std_adj_N1",
                             "sld1_std_adj_N3",
                             "sld1_std_bullet2",
                             "sld1_stdSight_reload1",
                             "sld1_std_toStdRadio",
                             "sld1_std_toStdCell",
                             "sld1_stdRadio_idle0"}) {
      clips += std::string("clip ") + name + " 1.0 3\nmove hips z 0 0.4\n";
    }
    // The two half-stride clips are added apart from the loop because their length and travel
    // differ: 0.6 and 0.7 instead of 1.0 and 0.4.
    clips +=
        "clip sld1_wlkRt_trav_half 0.6 3\nmove hips z 0 0.7\nclip sld1_wlkLf_trav_half 0.6 3\nmove hips z 0 "
        "0.7\n";
    return BuildFuzzSoldierSet("bone root - 0 0 0\nbone hips root 0 1 0\nbone arm hips 0.2 0.3 0\n", clips);
  }();
  return image;
}

struct SoldierRequestsReader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  // Past the end it gives zeros rather than failing, so an operation begun on the last byte still
  // gets all its operands; the main loop does the stopping.
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  // Joins four bytes, lowest first, so 01 02 00 00 gives 513. The shifts are done unsigned to keep
  // the top byte out of the sign bit.
  int32_t Int() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
    return static_cast<int32_t>(v);
  }
  // Small values most of the time (so requests get past their checks),
  // any 32-bit value now and then.
  int32_t Small() {
    const uint8_t b = Byte();
    // Bytes below 0xF0 give -2 to 45, so slightly negative indices come up often: 0 gives -2 and
    // 0xEF (239) gives 45. The other 16 byte values read four more bytes.
    return b < 0xF0 ? static_cast<int32_t>(b % 48) - 2 : Int();
  }
  // Copies the raw bits, so infinities and not-a-number values can come out as well as ordinary
  // numbers.
  float Float() {
    const uint32_t v = static_cast<uint32_t>(Int());
    float f;
    std::memcpy(&f, &v, 4);
    return f;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  CSerializableIdsOff ids_off;
  CSoldier* soldier = StartFuzzSoldier(SoldierRequestsSetImage());
  SoldierRequestsReader in{data, size};
  // The cap of 64 operations bounds the time one input can take, however long it is.
  for (int op = 0; op < 64 && in.at < size; ++op) {
    switch (in.Byte() % 11) {
      case 0: {
        const int32_t from = in.Small();
        const int32_t to = in.Small();
        const int32_t a = in.Small();
        const int32_t b = in.Small();
        soldier->ChangePose(from, to, a, b, in.Float(), in.Float());
        break;
      }
      case 1: {
        SoldierPathPoint points[4];
        // At most 4, the size of the points array; 0 sends an empty path.
        const int32_t count = in.Byte() % 5;
        for (int32_t i = 0; i < count; ++i) {
          const uint8_t kind = in.Byte();
          // Below 0xC0 one byte places a point on a half-unit grid, x from -4 to 3.5 and z from 0
          // to 5.5: 0x5A gives x 1.0 and z 2.5. Higher bytes read three raw floats.
          points[i] = kind < 0xC0 ? SoldierPathPoint{(kind % 16) * 0.5f - 4.0f, 0.0f, (kind / 16) * 0.5f}
                                  : SoldierPathPoint{in.Float(), in.Float(), in.Float()};
        }
        const int32_t kind = in.Small();
        const int32_t end = in.Small();
        const Vector3 facing{in.Float(), 0.0f, in.Float()};
        soldier->SetPath(points, count, kind, end, facing, (in.Byte() & 1) != 0);
        break;
      }
      case 2: {
        float length = 0.0f;
        soldier->PlayWeaponClip(in.Small(), &length);
        break;
      }
      case 3:
        soldier->PlayIndexedAction(in.Small());
        break;
      case 4:
        soldier->PlayHitReaction();
        break;
      case 5: {
        // An odd byte names a clip that the set holds, so the request can go past the lookup; an
        // even one reads any hash.
        const uint32_t clip =
            (in.Byte() & 1) != 0 ? CrcStringConst("sld1_std_bullet2") : static_cast<uint32_t>(in.Int());
        soldier->PlayActionClip(clip, static_cast<uint32_t>(in.Int()), in.Small(), in.Small(), true, false,
                                nullptr);
        break;
      }
      case 6:
        soldier->StopMoving();
        break;
      case 7:
        soldier->SetIdlePose();
        break;
      case 8:
        soldier->SetTargetHeading(in.Float());
        soldier->SetPose(in.Small());
        break;
      case 9: {
        // Clip events (the known ones now and then), throw requests and
        // release points with any values.
        const uint8_t pick = in.Byte();
        const uint32_t known[] = {CrcStringConst("RELOAD"), 0x0E6DEF4Du, 0xF3DADB60u, 0x8A77B2F1u, 0x26586072u,
                                  CrcStringConst("Grenade_Toss"), 0x04BBEC4Cu, 0x395D990Au, 0x01DFE8F4u,
                                  0x53A670D6u, 0xBD0A83D8u, 0xCDE0079Fu, 0xA4053D82u, 0x837076FFu,
                                  0x384D8228u, 0x36BC4584u, 0x8F5B37C6u, 0xF5CE21EDu, 0xBFB48F69u,
                                  0x4761F6C3u, 0x2F63F36Bu, 0xE2BF2560u};
        constexpr uint8_t kKnown = sizeof(known) / sizeof(known[0]);
        // Three quarters of the picks index the table, such as 27 % 22 = 5 for Grenade_Toss; the
        // rest read any hash.
        const uint32_t event = pick < 0xC0 ? known[pick % kKnown] : static_cast<uint32_t>(in.Int());
        // Only picks from 0xE0 up turn events off, so the table's events are always sent with them
        // on.
        soldier->SetEventsOff((pick & 0x20) != 0 && pick >= 0xC0);
        soldier->OnAnimationEvent(event, static_cast<uint32_t>(in.Int()));
        // Turned on again at once, so that later operations and animation frames run with events
        // enabled.
        soldier->SetEventsOff(false);
        const Vector3 target{in.Float(), in.Float(), in.Float()};
        soldier->RequestThrow(&target, target, nullptr, (in.Byte() & 1) != 0, in.Small(), in.Small());
        Vector3 release;
        soldier->GetGrenadeReleasePoint(&release, in.Small(), (in.Byte() & 1) != 0);
        // A scene request for any name (an idle pose's now and then).
        const uint8_t scene = in.Byte();
        const uint32_t name = (scene & 1) != 0 ? CrcStringConst("IDLE_KNL") : static_cast<uint32_t>(in.Int());
        float length = 0.0f;
        soldier->PlayCinematicSequence(name, nullptr, &length, in.Float(), (scene & 2) != 0);
        break;
      }
      default: {
        // Between 1 and 30 frames, which is 0.033 to 0.99 seconds of animation per operation.
        const int frames = 1 + in.Byte() % 30;
        for (int f = 0; f < frames; ++f) soldier->UpdateAnimation(0.033f);
        break;
      }
    }
    // The pose must stay a valid index below kPoseCount whatever the requests asked for.
    if (soldier->Pose() < 0 || soldier->Pose() >= CHuman::kPoseCount) __builtin_trap();
    // A limit on growth: requests that pile up commands without end trap here, before the walk
    // below.
    if (soldier->QueueLength() > 4096) __builtin_trap();
    for (const CAnimCommand* c = soldier->QueueHead(); c != nullptr; c = c->next) {
      if (c->clip == nullptr) __builtin_trap();
    }
  }
  // The soldier goes before the animation sets, since its queued commands point at clips.
  soldier->Release();
  // The grenades the events made go with the run.
  CProjectileManager::Get().Reset();
  ReleaseAnimSets();
  CAnimPageCache::Get().Shutdown();
  return 0;
}
