/*
 * Turns recorded device calls into text by means of one table, which gives each operation's name
 * and a compact description of its arguments. The operation's enum value indexes the table;
 * FormatDeviceCall then walks the description and the call's words side by side and picks the
 * notation from each field's type letter. Words left over when the description runs out are
 * printed as floats. An operation outside the enum's range gives "?" instead of a read past the
 * table.
 */
#include "platform/graphics/device_call.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/text/format_text.h"

namespace platform {

namespace {

// Each argument is "name:k", k = x (hexadecimal), d (decimal), f (float
// bits), h (handle); the rest of the words after the named ones are floats.
struct OpInfo {
  const char* name;
  const char* args;
};

// Rows stand in the order of DeviceOp, because the enum value is the index; a new operation needs
// its row at the same position.
constexpr OpInfo kOps[] = {
    {"Create", "width:d height:d back_format:x depth_format:x multisample:x flags:x refresh:d interval:x"},
    {"Reset", "width:d height:d back_format:x depth_format:x multisample:x flags:x refresh:d interval:x"},
    {"Present", ""},
    {"GetFrameSurface", "which:d surface:h"},
    {"SetGammaRamp", "red0:d red255:d green0:d green255:d blue0:d blue255:d"},
    {"LockFrameSurface", "flags:x"},
    {"UnlockFrameSurface", ""},
    {"SetRenderTarget", "colour:h depth:h"},
    {"SetViewport", "x:d y:d width:d height:d min_z:f max_z:f"},
    {"Clear", "flags:x colour:x z:f stencil:d"},
    {"SetRenderState", "state:x value:x"},
    {"SetTextureStageState", "stage:d state:x value:x"},
    {"SetTexture", "stage:d texture:h view:d"},
    {"SetPalette", "palette:h"},
    {"SetTransform", "slot:d"},
    {"SetMaterial", ""},
    {"SetConstantMode", "mode:d"},
    {"LoadVertexProgram", "program:x instructions:d requirement:x address:d"},
    {"SelectVertexProgram", "address:d program:x"},
    {"SelectFixedFunction", "format:x"},
    {"SetVertexConstants", "slot:d count:d"},
    {"SetPixelShader", "program:x"},
    {"SetPixelConstant", "register:d"},
    {"SetVertexData4f", "register:d"},
    {"SetStreamSource", "stream:d buffer:h offset:d stride:d"},
    {"DrawVertices", "type:d start:d count:d"},
    {"DrawIndexedVertices", "type:d count:d"},
    {"DrawVerticesUp", "type:d count:d stride:d"},
    {"BeginVisibilityTest", ""},
    {"EndVisibilityTest", "index:d"},
    {"GetVisibilityTestResult", "index:d ready:d pixels:d"},
    {"KickPushBuffer", ""},
    {"InsertFence", "fence:d"},
    {"IsFencePending", "fence:d"},
    {"BlockOnFence", "fence:d"},
    {"BlockUntilIdle", ""},
    {"BlockUntilNotBusy", "resource:h"},
    {"FlushCpuWrites", "bytes:d"},
    {"CreateTexture", "texture:h kind:d width:d height:d depth:d levels:d format:x foreign:d"},
    {"CreateVertexBuffer", "buffer:h bytes:d foreign:d"},
    {"CreatePalette", "palette:h"},
    {"AddRef", "resource:h refs:d"},
    {"Release", "resource:h refs:d"},
    {"LockTexture", "texture:h level:d face:d flags:x"},
    {"UnlockTexture", "texture:h level:d face:d"},
};
// Catches a missing or extra row, but not two rows in the wrong order.
static_assert(sizeof(kOps) / sizeof(kOps[0]) == static_cast<size_t>(DeviceOp::kCount));

// Reinterprets the bits instead of converting the number: 0x3F800000 becomes 1.0. Going through
// memcpy avoids the undefined behaviour of reading an integer through a float pointer.
float AsFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  out += FormatTextV(format, args);
  va_end(args);
}

}  // namespace

float DeviceCall::Float(size_t i) const { return i < args.size() ? AsFloat(args[i]) : 0.0f; }

const char* DeviceOpName(DeviceOp op) {
  const size_t i = static_cast<size_t>(op);
  return i < static_cast<size_t>(DeviceOp::kCount) ? kOps[i].name : "?";
}

// SetTexture with the words 0, 7, 2 gives "SetTexture stage=0 texture=#7 view=2".
std::string FormatDeviceCall(const DeviceCall& call) {
  const size_t op = static_cast<size_t>(call.op);
  if (op >= static_cast<size_t>(DeviceOp::kCount)) return "?";
  std::string out = kOps[op].name;
  const char* field = kOps[op].args;
  size_t i = 0;
  while (*field) {
    const char* colon = std::strchr(field, ':');
    if (!colon) break;
    const char kind = colon[1];
    // When a call has fewer words than named fields, the later fields are left out; i still
    // advances, so the float loop at the end finds nothing to print.
    if (i < call.args.size()) {
      out += ' ';
      out.append(field, static_cast<size_t>(colon - field));
      out += '=';
      const uint32_t v = call.args[i];
      switch (kind) {
        case 'x':
          Append(out, "0x%X", v);
          break;
        case 'f':
          // Nine significant digits are enough to tell any two different floats apart.
          Append(out, "%.9g", static_cast<double>(AsFloat(v)));
          break;
        case 'h':
          Append(out, "#%u", v);
          break;
        default:
          Append(out, "%u", v);
          break;
      }
    }
    ++i;
    // Steps over the colon and the type letter, which must be a single character.
    field = colon + 2;
    while (*field == ' ') ++field;
  }
  // i is now the number of named fields: SetTransform names one, so its floats start at args[1].
  for (; i < call.args.size(); ++i) Append(out, " %.9g", static_cast<double>(AsFloat(call.args[i])));
  return out;
}

}  // namespace platform
