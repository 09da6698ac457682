# The install, checked from outside: `cmake --install` into a fresh prefix, the prefix moved
# elsewhere (nothing may point back at the build or the sources), then the installed game run
# from there: its version, and a headless boot to Home from the installed files, with the
# system's fonts. The desktop entry, the icons and the manual pages must be where desktops and
# man look; no secret key may be installed, and the installed dev server must not sign with one.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DVERSION=... -DSOURCE_DIR=... [-DVALIDATE=desktop-file-validate]
#         -P InstallCheck.cmake
foreach(var BUILD_DIR WORK_DIR VERSION SOURCE_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/NoSecrets.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/InstalledGame.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/installed
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${err}")
endif()
file(RENAME ${WORK_DIR}/installed ${WORK_DIR}/moved)
set(prefix ${WORK_DIR}/moved)

pellumo_check_installed_files(${prefix})
pellumo_check_no_secrets(${prefix} ${SOURCE_DIR}/config/catalogue.dev.key)

execute_process(COMMAND ${prefix}/games/pellumo --version OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "pellumo ${VERSION}\n")
  message(FATAL_ERROR "pellumo --version: status ${rc}, said '${out}'")
endif()
pellumo_check_installed_game(${prefix} ${WORK_DIR}/home)

if(VALIDATE)
  execute_process(COMMAND ${VALIDATE} ${prefix}/share/applications/pellumo.desktop
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
    message(FATAL_ERROR "the desktop entry does not validate:\n${out}${err}")
  endif()
endif()
file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "installed to a prefix, moved, booted to Home from ${prefix}; no secret installed")
