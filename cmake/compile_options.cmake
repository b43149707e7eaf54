# Options shared by every target of the project.
add_library(game_options INTERFACE)
target_compile_options(game_options INTERFACE
  -Wall -Wextra
  # float32 per operation, no contraction into fused multiply-add, no fast-math:
  # the simulation must give the same bits on every machine.
  -ffp-contract=off -fno-fast-math -msse2 -mfpmath=sse
  $<$<BOOL:${GAME_WERROR}>:-Werror>
  # Optimised builds: every function and object in its own section, so that the
  # program's link drops what nothing reaches and orders the code it runs
  # (src/CMakeLists.txt).
  "$<$<NOT:$<CONFIG:Debug>>:-ffunction-sections;-fdata-sections>"
)
if(GAME_LIBFUZZER)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "GAME_LIBFUZZER needs clang (CMAKE_CXX_COMPILER=clang++)")
  endif()
  target_compile_options(game_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
if(GAME_SANITIZE)
  target_compile_options(game_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(game_options INTERFACE -fsanitize=address,undefined)
endif()
# The sanitised build at -O1: the game's own code runs about three times as
# fast under the sanitisers (a program run of the sample level: 10 s of
# processor time instead of 30 s) and computes the same bits, since the float
# rules above hold at every level. At -O1 the compiler also follows the
# lengths that reach snprintf and strncpy and warns where a text may be cut
# (both bound it): those warnings are shown, not made errors by GAME_WERROR. So
# are two kinds that gcc's flow analysis raises at -O1 inside the standard
# library (a moved std::function in <regex>'s automaton "maybe used
# uninitialised", a vector resize "overflowing" by a size no caller reaches).
option(GAME_SANITIZE_OPTIMIZE "Compile the sanitised Debug build at -O1" OFF)
if(GAME_SANITIZE AND GAME_SANITIZE_OPTIMIZE)
  target_compile_options(game_options INTERFACE "$<$<CONFIG:Debug>:-O1;-Wno-error=format-truncation;-Wno-error=stringop-truncation;-Wno-error=maybe-uninitialized;-Wno-error=stringop-overflow>")
endif()

# lld links the large test, fuzz and program executables several times faster
# than the default linker; every target of the tree uses it when it is there.
find_program(GAME_LLD ld.lld)
if(GAME_LLD AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_link_options(-fuse-ld=lld)
endif()
