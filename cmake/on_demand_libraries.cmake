# Libraries the program loads on demand (src/platform/system/on_demand_*):
# their file names as the loader looks them up, written to a generated header,
# and a target carrying their include folders (and, for the test and tool
# programs only, the libraries themselves).
find_program(GAME_OBJDUMP NAMES objdump ${CMAKE_OBJDUMP} REQUIRED)

# The SONAME of the library named `lib` (as for -l) into `out`.
function(game_library_soname out lib)
  find_library(GAME_LIB_${out} NAMES ${lib} REQUIRED)
  execute_process(COMMAND ${GAME_OBJDUMP} -p ${GAME_LIB_${out}} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
  string(REGEX MATCH "SONAME[ \t]+([^ \t\r\n]+)" match "${dump}")
  if(NOT result EQUAL 0 OR NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "no SONAME found in ${GAME_LIB_${out}}")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  set(GAME_ON_DEMAND_FILES ${GAME_ON_DEMAND_FILES} ${GAME_LIB_${out}} PARENT_SCOPE)
endfunction()

set(GAME_ON_DEMAND_FILES "")
game_library_soname(GAME_SONAME_EGL EGL)
game_library_soname(GAME_SONAME_OPENGL OpenGL)
game_library_soname(GAME_SONAME_SDL2 SDL2-2.0)
game_library_soname(GAME_SONAME_OPENAL openal)
game_library_soname(GAME_SONAME_AVFORMAT avformat)
game_library_soname(GAME_SONAME_AVCODEC avcodec)
game_library_soname(GAME_SONAME_AVUTIL avutil)
game_library_soname(GAME_SONAME_VORBISFILE vorbisfile)
game_library_soname(GAME_SONAME_VORBISENC vorbisenc)
game_library_soname(GAME_SONAME_VORBIS vorbis)
game_library_soname(GAME_SONAME_OGG ogg)
configure_file(${CMAKE_CURRENT_LIST_DIR}/on_demand_library_names.h.in
               ${CMAKE_BINARY_DIR}/generated/on_demand_library_names.h @ONLY)
