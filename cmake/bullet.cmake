# The physics kit's library: Bullet 3.24 in single precision, exactly as
# Debian 12 ships it (libbullet-dev 3.24+dfsg-2, pkg-config module "bullet",
# never "bullet-float64"). The simulation's bits depend on this one build of
# the library, so another version is refused.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet=3.24)
set(GAME_BULLET_PACKAGE_VERSION "3.24+dfsg-2")
find_program(DPKG_QUERY dpkg-query)
if(DPKG_QUERY)
  execute_process(COMMAND ${DPKG_QUERY} -W -f=\${Version} libbullet-dev
                  OUTPUT_VARIABLE bullet_deb_version RESULT_VARIABLE bullet_deb_result ERROR_QUIET)
  if(NOT bullet_deb_result EQUAL 0 OR NOT bullet_deb_version STREQUAL GAME_BULLET_PACKAGE_VERSION)
    message(FATAL_ERROR "the physics kit needs libbullet-dev ${GAME_BULLET_PACKAGE_VERSION} "
                        "(found '${bullet_deb_version}'); run scripts/setup")
  endif()
endif()
# The library's headers as system headers: their warnings are not ours.
set(BULLET_SYSTEM_INCLUDES "")
foreach(dir ${BULLET_INCLUDE_DIRS})
  list(APPEND BULLET_SYSTEM_INCLUDES "-isystem" "${dir}")
endforeach()
# The include directories come with the imported target; only the adapter's
# sources get them (as system headers, above).
set_property(TARGET PkgConfig::BULLET PROPERTY INTERFACE_INCLUDE_DIRECTORIES "")
set_property(TARGET PkgConfig::BULLET PROPERTY INTERFACE_COMPILE_OPTIONS "")
