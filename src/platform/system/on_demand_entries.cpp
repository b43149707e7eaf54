// The entries themselves. Each function below is defined here as a jump
// through its slot; the slot first points at a small piece that hands the
// slot to GameOnDemandBind (keeping every argument register) and jumps to
// the function it returns. A function the game newly calls in one of these
// libraries is added to the list (the program does not link otherwise).
#include "platform/system/on_demand_entries.h"

#include <cstddef>
#include <iterator>

#if !defined(__x86_64__) || !defined(__ELF__)
#error "the on-demand library entries are written for x86-64 ELF"
#endif

// clang-format off
#define GAME_ON_DEMAND_FUNCTIONS(X) \
  X(kEgl, eglBindAPI) \
  X(kEgl, eglCreateContext) \
  X(kEgl, eglDestroyContext) \
  X(kEgl, eglGetCurrentContext) \
  X(kEgl, eglGetProcAddress) \
  X(kEgl, eglInitialize) \
  X(kEgl, eglMakeCurrent) \
  X(kEgl, eglQueryString) \
  X(kOpenGl, glActiveTexture) \
  X(kOpenGl, glAttachShader) \
  X(kOpenGl, glBeginQuery) \
  X(kOpenGl, glBindBuffer) \
  X(kOpenGl, glBindBufferBase) \
  X(kOpenGl, glBindFramebuffer) \
  X(kOpenGl, glBindSampler) \
  X(kOpenGl, glBindTexture) \
  X(kOpenGl, glBindVertexArray) \
  X(kOpenGl, glBlendColor) \
  X(kOpenGl, glBlendEquation) \
  X(kOpenGl, glBlendFunc) \
  X(kOpenGl, glBlendFuncSeparate) \
  X(kOpenGl, glBufferData) \
  X(kOpenGl, glBufferSubData) \
  X(kOpenGl, glCheckFramebufferStatus) \
  X(kOpenGl, glClear) \
  X(kOpenGl, glClearColor) \
  X(kOpenGl, glClearDepth) \
  X(kOpenGl, glClearStencil) \
  X(kOpenGl, glClientWaitSync) \
  X(kOpenGl, glColorMask) \
  X(kOpenGl, glCompileShader) \
  X(kOpenGl, glCopyTexSubImage2D) \
  X(kOpenGl, glCreateProgram) \
  X(kOpenGl, glCreateShader) \
  X(kOpenGl, glCullFace) \
  X(kOpenGl, glDeleteBuffers) \
  X(kOpenGl, glDeleteFramebuffers) \
  X(kOpenGl, glDeleteProgram) \
  X(kOpenGl, glDeleteQueries) \
  X(kOpenGl, glDeleteSamplers) \
  X(kOpenGl, glDeleteShader) \
  X(kOpenGl, glDeleteSync) \
  X(kOpenGl, glDeleteTextures) \
  X(kOpenGl, glDeleteVertexArrays) \
  X(kOpenGl, glDepthFunc) \
  X(kOpenGl, glDepthMask) \
  X(kOpenGl, glDepthRange) \
  X(kOpenGl, glDetachShader) \
  X(kOpenGl, glDisable) \
  X(kOpenGl, glDisableVertexAttribArray) \
  X(kOpenGl, glDrawArrays) \
  X(kOpenGl, glDrawBuffer) \
  X(kOpenGl, glDrawElements) \
  X(kOpenGl, glDrawElementsBaseVertex) \
  X(kOpenGl, glEnable) \
  X(kOpenGl, glEnableVertexAttribArray) \
  X(kOpenGl, glEndQuery) \
  X(kOpenGl, glFenceSync) \
  X(kOpenGl, glFinish) \
  X(kOpenGl, glFlush) \
  X(kOpenGl, glFramebufferTexture2D) \
  X(kOpenGl, glFrontFace) \
  X(kOpenGl, glGenBuffers) \
  X(kOpenGl, glGenFramebuffers) \
  X(kOpenGl, glGenQueries) \
  X(kOpenGl, glGenSamplers) \
  X(kOpenGl, glGenTextures) \
  X(kOpenGl, glGenVertexArrays) \
  X(kOpenGl, glGetError) \
  X(kOpenGl, glGetIntegerv) \
  X(kOpenGl, glGetProgramInfoLog) \
  X(kOpenGl, glGetProgramiv) \
  X(kOpenGl, glGetQueryObjectuiv) \
  X(kOpenGl, glGetShaderInfoLog) \
  X(kOpenGl, glGetShaderiv) \
  X(kOpenGl, glGetString) \
  X(kOpenGl, glGetUniformBlockIndex) \
  X(kOpenGl, glGetUniformLocation) \
  X(kOpenGl, glLinkProgram) \
  X(kOpenGl, glPixelStorei) \
  X(kOpenGl, glPolygonMode) \
  X(kOpenGl, glPolygonOffset) \
  X(kOpenGl, glReadBuffer) \
  X(kOpenGl, glReadPixels) \
  X(kOpenGl, glSamplerParameterf) \
  X(kOpenGl, glSamplerParameterfv) \
  X(kOpenGl, glSamplerParameteri) \
  X(kOpenGl, glScissor) \
  X(kOpenGl, glShaderSource) \
  X(kOpenGl, glStencilFunc) \
  X(kOpenGl, glStencilMask) \
  X(kOpenGl, glStencilOp) \
  X(kOpenGl, glTexImage2D) \
  X(kOpenGl, glTexImage3D) \
  X(kOpenGl, glTexParameteri) \
  X(kOpenGl, glUniform1f) \
  X(kOpenGl, glUniform1i) \
  X(kOpenGl, glUniform2f) \
  X(kOpenGl, glUniform2i) \
  X(kOpenGl, glUniform3f) \
  X(kOpenGl, glUniform4f) \
  X(kOpenGl, glUniform4fv) \
  X(kOpenGl, glUniformBlockBinding) \
  X(kOpenGl, glUniformMatrix4fv) \
  X(kOpenGl, glUseProgram) \
  X(kOpenGl, glVertexAttrib4fv) \
  X(kOpenGl, glVertexAttribPointer) \
  X(kOpenGl, glViewport) \
  X(kSdl2, SDL_AddEventWatch) \
  X(kSdl2, SDL_CreateWindow) \
  X(kSdl2, SDL_DelEventWatch) \
  X(kSdl2, SDL_DestroyWindow) \
  X(kSdl2, SDL_FlushEvents) \
  X(kSdl2, SDL_GL_CreateContext) \
  X(kSdl2, SDL_GL_DeleteContext) \
  X(kSdl2, SDL_GL_GetDrawableSize) \
  X(kSdl2, SDL_GL_MakeCurrent) \
  X(kSdl2, SDL_GL_SetAttribute) \
  X(kSdl2, SDL_GL_SetSwapInterval) \
  X(kSdl2, SDL_GL_SwapWindow) \
  X(kSdl2, SDL_GameControllerClose) \
  X(kSdl2, SDL_GameControllerGetAttached) \
  X(kSdl2, SDL_GameControllerGetAxis) \
  X(kSdl2, SDL_GameControllerGetButton) \
  X(kSdl2, SDL_GameControllerOpen) \
  X(kSdl2, SDL_GameControllerRumble) \
  X(kSdl2, SDL_GetDisplayBounds) \
  X(kSdl2, SDL_GetDisplayUsableBounds) \
  X(kSdl2, SDL_GetError) \
  X(kSdl2, SDL_GetKeyFromScancode) \
  X(kSdl2, SDL_GetScancodeFromName) \
  X(kSdl2, SDL_GetWindowFlags) \
  X(kSdl2, SDL_InitSubSystem) \
  X(kSdl2, SDL_IsGameController) \
  X(kSdl2, SDL_JoystickGetDeviceInstanceID) \
  X(kSdl2, SDL_NumJoysticks) \
  X(kSdl2, SDL_PollEvent) \
  X(kSdl2, SDL_PumpEvents) \
  X(kSdl2, SDL_PushEvent) \
  X(kSdl2, SDL_Quit) \
  X(kSdl2, SDL_QuitSubSystem) \
  X(kSdl2, SDL_SetHint) \
  X(kSdl2, SDL_SetWindowFullscreen) \
  X(kSdl2, SDL_SetWindowMinimumSize) \
  X(kSdl2, SDL_WasInit) \
  X(kOpenAl, alAuxiliaryEffectSloti) \
  X(kOpenAl, alBufferData) \
  X(kOpenAl, alBufferiv) \
  X(kOpenAl, alDeferUpdatesSOFT) \
  X(kOpenAl, alDeleteAuxiliaryEffectSlots) \
  X(kOpenAl, alDeleteBuffers) \
  X(kOpenAl, alDeleteEffects) \
  X(kOpenAl, alDeleteFilters) \
  X(kOpenAl, alDeleteSources) \
  X(kOpenAl, alDistanceModel) \
  X(kOpenAl, alEffectf) \
  X(kOpenAl, alEffecti) \
  X(kOpenAl, alFilterf) \
  X(kOpenAl, alFilteri) \
  X(kOpenAl, alGenAuxiliaryEffectSlots) \
  X(kOpenAl, alGenBuffers) \
  X(kOpenAl, alGenEffects) \
  X(kOpenAl, alGenFilters) \
  X(kOpenAl, alGenSources) \
  X(kOpenAl, alGetError) \
  X(kOpenAl, alGetSourcei) \
  X(kOpenAl, alGetString) \
  X(kOpenAl, alListener3f) \
  X(kOpenAl, alListenerfv) \
  X(kOpenAl, alProcessUpdatesSOFT) \
  X(kOpenAl, alSource3f) \
  X(kOpenAl, alSource3i) \
  X(kOpenAl, alSourcePause) \
  X(kOpenAl, alSourcePausev) \
  X(kOpenAl, alSourcePlay) \
  X(kOpenAl, alSourcePlayv) \
  X(kOpenAl, alSourceQueueBuffers) \
  X(kOpenAl, alSourceStop) \
  X(kOpenAl, alSourceUnqueueBuffers) \
  X(kOpenAl, alSourcef) \
  X(kOpenAl, alSourcei) \
  X(kOpenAl, alcCaptureCloseDevice) \
  X(kOpenAl, alcCaptureOpenDevice) \
  X(kOpenAl, alcCaptureSamples) \
  X(kOpenAl, alcCaptureStart) \
  X(kOpenAl, alcCaptureStop) \
  X(kOpenAl, alcCloseDevice) \
  X(kOpenAl, alcCreateContext) \
  X(kOpenAl, alcDestroyContext) \
  X(kOpenAl, alcGetIntegerv) \
  X(kOpenAl, alcGetString) \
  X(kOpenAl, alcIsExtensionPresent) \
  X(kOpenAl, alcIsRenderFormatSupportedSOFT) \
  X(kOpenAl, alcLoopbackOpenDeviceSOFT) \
  X(kOpenAl, alcMakeContextCurrent) \
  X(kOpenAl, alcOpenDevice) \
  X(kOpenAl, alcRenderSamplesSOFT) \
  X(kAvFormat, av_find_input_format) \
  X(kAvFormat, av_interleaved_write_frame) \
  X(kAvFormat, av_read_frame) \
  X(kAvFormat, av_seek_frame) \
  X(kAvFormat, av_write_trailer) \
  X(kAvFormat, avformat_alloc_context) \
  X(kAvFormat, avformat_alloc_output_context2) \
  X(kAvFormat, avformat_close_input) \
  X(kAvFormat, avformat_free_context) \
  X(kAvFormat, avformat_new_stream) \
  X(kAvFormat, avformat_open_input) \
  X(kAvFormat, avformat_write_header) \
  X(kAvFormat, avio_alloc_context) \
  X(kAvFormat, avio_close_dyn_buf) \
  X(kAvFormat, avio_context_free) \
  X(kAvFormat, avio_open_dyn_buf) \
  X(kAvCodec, av_packet_alloc) \
  X(kAvCodec, av_packet_free) \
  X(kAvCodec, av_packet_rescale_ts) \
  X(kAvCodec, av_packet_unref) \
  X(kAvCodec, avcodec_alloc_context3) \
  X(kAvCodec, avcodec_find_decoder) \
  X(kAvCodec, avcodec_find_encoder) \
  X(kAvCodec, avcodec_flush_buffers) \
  X(kAvCodec, avcodec_free_context) \
  X(kAvCodec, avcodec_open2) \
  X(kAvCodec, avcodec_parameters_from_context) \
  X(kAvCodec, avcodec_parameters_to_context) \
  X(kAvCodec, avcodec_receive_frame) \
  X(kAvCodec, avcodec_receive_packet) \
  X(kAvCodec, avcodec_send_frame) \
  X(kAvCodec, avcodec_send_packet) \
  X(kAvUtil, av_channel_layout_default) \
  X(kAvUtil, av_frame_alloc) \
  X(kAvUtil, av_frame_free) \
  X(kAvUtil, av_frame_get_buffer) \
  X(kAvUtil, av_frame_unref) \
  X(kAvUtil, av_free) \
  X(kAvUtil, av_freep) \
  X(kAvUtil, av_malloc) \
  X(kAvUtil, av_pix_fmt_desc_get) \
  X(kAvUtil, av_rescale_q_rnd) \
  X(kAvUtil, av_strdup) \
  X(kAvUtil, av_strerror) \
  X(kVorbisFile, ov_clear) \
  X(kVorbisFile, ov_info) \
  X(kVorbisFile, ov_open_callbacks) \
  X(kVorbisFile, ov_read) \
  X(kVorbisEnc, vorbis_encode_init_vbr) \
  X(kVorbis, vorbis_analysis) \
  X(kVorbis, vorbis_analysis_blockout) \
  X(kVorbis, vorbis_analysis_buffer) \
  X(kVorbis, vorbis_analysis_headerout) \
  X(kVorbis, vorbis_analysis_init) \
  X(kVorbis, vorbis_analysis_wrote) \
  X(kVorbis, vorbis_bitrate_addblock) \
  X(kVorbis, vorbis_bitrate_flushpacket) \
  X(kVorbis, vorbis_block_clear) \
  X(kVorbis, vorbis_block_init) \
  X(kVorbis, vorbis_comment_clear) \
  X(kVorbis, vorbis_comment_init) \
  X(kVorbis, vorbis_dsp_clear) \
  X(kVorbis, vorbis_info_clear) \
  X(kVorbis, vorbis_info_init) \
  X(kOgg, ogg_stream_clear) \
  X(kOgg, ogg_stream_flush) \
  X(kOgg, ogg_stream_init) \
  X(kOgg, ogg_stream_packetin) \
  X(kOgg, ogg_stream_pageout)
// clang-format on

// The shared binding code: %r11 holds the slot. Saves the argument
// registers (and %rax, the vector count of a variadic call), binds, restores
// them and jumps to the function with the caller's stack untouched.
asm(R"(
  .pushsection .text
  .p2align 4
  .type game_on_demand_bind, @function
game_on_demand_bind:
  endbr64
  pushq %rbp
  movq %rsp, %rbp
  subq $192, %rsp
  movq %rdi, 0(%rsp)
  movq %rsi, 8(%rsp)
  movq %rdx, 16(%rsp)
  movq %rcx, 24(%rsp)
  movq %r8, 32(%rsp)
  movq %r9, 40(%rsp)
  movq %rax, 48(%rsp)
  movdqu %xmm0, 64(%rsp)
  movdqu %xmm1, 80(%rsp)
  movdqu %xmm2, 96(%rsp)
  movdqu %xmm3, 112(%rsp)
  movdqu %xmm4, 128(%rsp)
  movdqu %xmm5, 144(%rsp)
  movdqu %xmm6, 160(%rsp)
  movdqu %xmm7, 176(%rsp)
  movq %r11, %rdi
  call GameOnDemandBind@PLT
  movq %rax, %r11
  movq 0(%rsp), %rdi
  movq 8(%rsp), %rsi
  movq 16(%rsp), %rdx
  movq 24(%rsp), %rcx
  movq 32(%rsp), %r8
  movq 40(%rsp), %r9
  movq 48(%rsp), %rax
  movdqu 64(%rsp), %xmm0
  movdqu 80(%rsp), %xmm1
  movdqu 96(%rsp), %xmm2
  movdqu 112(%rsp), %xmm3
  movdqu 128(%rsp), %xmm4
  movdqu 144(%rsp), %xmm5
  movdqu 160(%rsp), %xmm6
  movdqu 176(%rsp), %xmm7
  leave
  jmp *%r11
  .size game_on_demand_bind, .-game_on_demand_bind
  .popsection
)");

// One entry: the function (a jump through its slot), the binding piece, and
// the slot, which starts at the binding piece.
#define GAME_ON_DEMAND_ENTRY(library, name)                        \
  asm(".pushsection .text\n"                                       \
      ".p2align 4\n"                                               \
      ".globl " #name "\n"                                         \
      ".type " #name ", @function\n" #name ":\n"                   \
      "  endbr64\n"                                                \
      "  jmp *game_on_demand_slot_" #name "(%rip)\n"               \
      ".size " #name ", .-" #name "\n"                             \
      "game_on_demand_first_" #name ":\n"                          \
      "  endbr64\n"                                                \
      "  leaq game_on_demand_slot_" #name "(%rip), %r11\n"         \
      "  jmp game_on_demand_bind\n"                                \
      ".popsection\n"                                              \
      ".pushsection .data\n"                                       \
      ".p2align 3\n"                                               \
      ".globl game_on_demand_slot_" #name "\n"                     \
      ".hidden game_on_demand_slot_" #name "\n"                    \
      "game_on_demand_slot_" #name ":\n"                           \
      "  .quad game_on_demand_first_" #name "\n"                   \
      ".popsection\n");
// On a first call to SDL_Quit, the jump through the slot lands on the binding piece, which puts
// the slot's address in %r11, a register that carries no argument. Pushing %rbp makes the stack
// 16-byte aligned, and the 192-byte frame keeps it so for the call: seven general registers fill
// bytes 0 to 55, eight are padding, and eight vector registers take 64 to 191. `leave` drops the
// frame, so the target returns straight to the original caller. The slot is writable data: once a
// function's address is stored there, later calls skip the binding code.
GAME_ON_DEMAND_FUNCTIONS(GAME_ON_DEMAND_ENTRY)
#undef GAME_ON_DEMAND_ENTRY

#define GAME_ON_DEMAND_SLOT(library, name) extern "C" void* game_on_demand_slot_##name;
GAME_ON_DEMAND_FUNCTIONS(GAME_ON_DEMAND_SLOT)
#undef GAME_ON_DEMAND_SLOT

namespace platform {

namespace {

using enum OnDemandLibrary;

// Builds one table row from a list line: X(kOgg, ogg_stream_init) becomes OnDemandEntry{kOgg,
// "ogg_stream_init", &game_on_demand_slot_ogg_stream_init}. The bare library name compiles only
// because of the `using enum` above, so a line naming an unknown library fails to compile here;
// the two earlier expansions ignore that argument. The row holds the address of the slot, not the
// function address stored in it. That is the same address the binding piece loads into %r11,
// because the extern "C" declaration and the assembly label name one symbol.
#define GAME_ON_DEMAND_ROW(library, name) OnDemandEntry{library, #name, &game_on_demand_slot_##name},
// The entry points, the slots and these rows are all expanded from the one list, so adding a line
// there creates all of them together and they cannot drift apart. Rows keep the order of the list.
// A name may appear there only once, even under two libraries, since its labels would otherwise be
// defined twice and the assembler would refuse them. The array has static storage and a size
// deduced from the list, so pointers to its rows stay valid after the lookups below return.
const OnDemandEntry kEntries[] = {GAME_ON_DEMAND_FUNCTIONS(GAME_ON_DEMAND_ROW)};
#undef GAME_ON_DEMAND_ROW

}  // namespace

// Turns a slot address back into the row that gives its library and name. The assembly passes
// GameOnDemandBind nothing but that address, so this table is what links it to a function name.
// The argument must be the slot itself, not the pointer stored in it: the value in the slot of
// glClear is a code address and matches no row. The search is linear, so eglBindAPI, the first
// row, is found at once, while ogg_stream_pageout, the last, is compared with every row before it.
const OnDemandEntry* FindOnDemandEntry(void** slot) {
  // Comparing addresses and not contents keeps the lookup correct after a slot has been given
  // another value, because the slot itself never moves. Each name has its own 8-byte slot, so at
  // most one row can match and the first hit is the answer. The loop variable has to stay a
  // reference: with a copy, the returned pointer would refer to a local that is gone once the
  // function returns.
  for (const OnDemandEntry& entry : kEntries)
    if (entry.slot == slot) return &entry;
  // Reached for an address that belongs to no listed function. A null `slot` ends here too, since
  // the rows hold addresses of defined symbols, which are not null. The caller has to test the
  // result before reading a name or library from it.
  return nullptr;
}

// Gives access to the whole table as a pointer and a length. `count` is written without a check,
// so it must point at a valid int. The table has no end marker: valid indexes run from 0 to *count
// - 1, and reading on until a null name would run past the array.
const OnDemandEntry* OnDemandEntries(int* count) {
  *count = static_cast<int>(std::size(kEntries));
  // The pointer refers to the static table itself, so the caller must not free it and can keep it
  // while the program runs. The rows are const, but the slots they point to are not, so a function
  // can be rebound through `slot`. Rows of one library are adjacent because the list is written
  // that way; nothing enforces it, so code that relies on the grouping depends on new lines being
  // added in the right block.
  return kEntries;
}

}  // namespace platform
