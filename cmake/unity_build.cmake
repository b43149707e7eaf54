# Unity build (GAME_UNITY_BUILD, on in scripts/test): a target's sources are
# compiled in batches, each batch one translation unit that includes its files.
# Most of a file's compile time goes into the standard and project headers it
# includes, which a batch reads once for all its files.
#
# A batch holds up to GAME_UNITY_BATCH files of one folder, in name order, so a
# file added to a folder changes only that folder's batches. The files of a
# folder may share a batch: their file-local names (in anonymous namespaces,
# `static` functions and variables, macros) must differ from each other's
# (README, "Unity build"). A file that cannot follow that rule is left out of
# the batches with the standard source property SKIP_UNITY_BUILD_INCLUSION;
# files with source definitions, flags or include folders of their own are
# left out too, as they would lose them in a batch (files with the same
# compile options of their own share batches that get those options). A file
# that needs one macro of its own names it in the source property
# GAME_UNITY_DEFINITION ("NAME=VALUE"): the batch defines it around the file.
#
# The batch files include their sources by their path below `base_dir` (an
# include folder of the target), not by absolute path, so that the batches of
# two clones of the tree are the same text and the compiler cache shares them.
# A header that the build writes with the clone's own paths differs between
# clones, and so does every batch that includes it: the files that include one
# of the headers named after SEPARATE get batches of their own, so only they
# are compiled again in another clone.
option(GAME_UNITY_BUILD "Compile the sources of each folder in batches (one translation unit each)" OFF)
set(GAME_UNITY_BATCH 16 CACHE STRING "Files of one folder in one batch of the unity build")

function(game_unity_build target base_dir)
  if(NOT GAME_UNITY_BUILD)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 2 unity "" "" "SEPARATE")
  # The target's own headers that include one of them, directly or through
  # another, count as them.
  set(separate_headers ${unity_SEPARATE})
  if(separate_headers)
    file(GLOB_RECURSE own_headers RELATIVE "${base_dir}" "${base_dir}/*.h")
    set(grown TRUE)
    while(grown)
      set(grown FALSE)
      string(REPLACE "." "\\." known_regex "${separate_headers}")
      string(REPLACE ";" "|" known_regex "${known_regex}")
      foreach(header IN LISTS own_headers)
        if(header IN_LIST separate_headers)
          continue()
        endif()
        file(STRINGS "${base_dir}/${header}" includes_known REGEX "#include [<\"](${known_regex})[>\"]" LIMIT_COUNT 1)
        if(includes_known)
          list(APPEND separate_headers "${header}")
          set(grown TRUE)
        endif()
      endforeach()
    endwhile()
  endif()
  set(separate_regex "")
  foreach(header IN LISTS separate_headers)
    string(REPLACE "." "\\." header_regex "${header}")
    if(separate_regex)
      string(APPEND separate_regex "|")
    endif()
    string(APPEND separate_regex "#include [<\"]${header_regex}[>\"]")
  endforeach()
  get_target_property(sources ${target} SOURCES)
  set(groups "")
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$" OR NOT IS_ABSOLUTE "${source}")
      continue()
    endif()
    cmake_path(IS_PREFIX base_dir "${source}" NORMALIZE inside)
    if(NOT inside)
      continue()
    endif()
    set(own_properties "")
    foreach(property SKIP_UNITY_BUILD_INCLUSION COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
      get_source_file_property(value "${source}" ${property})
      if(value)
        set(own_properties "${property}")
      endif()
    endforeach()
    if(own_properties)
      continue()
    endif()
    # Files with the same compile options of their own share batches, which
    # get those options.
    get_source_file_property(options "${source}" COMPILE_OPTIONS)
    if(NOT options)
      set(options "")
    endif()
    file(RELATIVE_PATH relative "${base_dir}" "${source}")
    get_filename_component(folder "${relative}" DIRECTORY)
    if(separate_regex)
      file(STRINGS "${source}" includes_separate REGEX "${separate_regex}" LIMIT_COUNT 1)
      if(includes_separate)
        set(folder "${folder}/separate")
      endif()
    endif()
    string(MD5 options_key "${options}")
    string(MAKE_C_IDENTIFIER "group_${folder}_${options_key}" key)
    if(NOT DEFINED files_${key})
      list(APPEND groups ${key})
      set(folder_${key} "${folder}")
      set(options_${key} "${options}")
      set(files_${key} "")
    endif()
    list(APPEND files_${key} "${relative}")
  endforeach()

  set(batch_dir "${CMAKE_CURRENT_BINARY_DIR}/unity_${target}")
  # GCC warns when a class with external linkage (a test made by TEST_F, say)
  # has a base or member from an unnamed namespace and is defined outside the
  # main file, as a class in a header would be; in a batch every source is
  # outside the main file, and each is still compiled once.
  set(batch_options "$<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>")
  set(batches "")
  foreach(key IN LISTS groups)
    set(folder "${folder_${key}}")
    if(folder STREQUAL "")
      set(folder "top")
    endif()
    set(files ${files_${key}})
    list(SORT files)
    list(LENGTH files count)
    set(index 0)
    set(number 0)
    while(index LESS count)
      string(MAKE_C_IDENTIFIER "${folder}_${number}" batch_name)
      if(options_${key})
        string(SUBSTRING "${key}" 6 -1 batch_name)  # the options' hash tells them apart
        string(MAKE_C_IDENTIFIER "${batch_name}_${number}" batch_name)
      endif()
      set(content "// Written by the build (cmake/unity_build.cmake): one batch of ${target}.\n")
      set(in_batch 0)
      while(index LESS count AND in_batch LESS GAME_UNITY_BATCH)
        list(GET files ${index} relative)
        # A definition for this file alone ("NAME=VALUE", the source property
        # GAME_UNITY_DEFINITION) is made before its text and dropped after.
        get_source_file_property(definition "${base_dir}/${relative}" GAME_UNITY_DEFINITION)
        if(definition MATCHES "^([A-Za-z_][A-Za-z0-9_]*)=(.*)$")
          string(APPEND content "#define ${CMAKE_MATCH_1} ${CMAKE_MATCH_2}\n#include \"${relative}\"\n#undef ${CMAKE_MATCH_1}\n")
        else()
          string(APPEND content "#include \"${relative}\"\n")
        endif()
        set_source_files_properties("${base_dir}/${relative}" PROPERTIES HEADER_FILE_ONLY ON)
        math(EXPR index "${index} + 1")
        math(EXPR in_batch "${in_batch} + 1")
      endwhile()
      # Written only when the text changes, so an unchanged batch is not
      # compiled again after CMake runs.
      file(CONFIGURE OUTPUT "${batch_dir}/${batch_name}.cpp" CONTENT "${content}" @ONLY)
      list(APPEND batches "${batch_dir}/${batch_name}.cpp")
      set(options ${options_${key}} ${batch_options})
      set_source_files_properties("${batch_dir}/${batch_name}.cpp" PROPERTIES COMPILE_OPTIONS "${options}")
      math(EXPR number "${number} + 1")
    endwhile()
  endforeach()
  target_sources(${target} PRIVATE ${batches})
endfunction()
