# The install, checked from outside: `cmake --install` into a fresh prefix, the prefix moved
# elsewhere (nothing may point back at the build or the sources), then the installed game run
# from there: its version, and a headless boot to Home from the installed files. The desktop
# entry and the icons must be where desktops look.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DVERSION=... [-DVALIDATE=desktop-file-validate] -P InstallCheck.cmake
foreach(var BUILD_DIR WORK_DIR VERSION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/installed
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${err}")
endif()
file(RENAME ${WORK_DIR}/installed ${WORK_DIR}/moved)
set(prefix ${WORK_DIR}/moved)

set(missing)
foreach(f bin/pellumo bin/pellumo-content bin/pellumo-server
          share/pellumo/assets/ui/home_view.json share/pellumo/assets/fonts/DejaVuSans.ttf
          share/pellumo/assets/devkit/test_ad.ogv
          share/pellumo/streaming/bootupData.txt share/pellumo/streaming/icons
          share/pellumo/content/catalogue.json share/applications/pellumo.desktop
          share/icons/hicolor/scalable/apps/pellumo.svg share/icons/hicolor/48x48/apps/pellumo.png
          share/icons/hicolor/256x256/apps/pellumo.png)
  if(NOT EXISTS ${prefix}/${f})
    list(APPEND missing ${f})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "not installed: ${missing}")
endif()

execute_process(COMMAND ${prefix}/bin/pellumo --version OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "pellumo ${VERSION}\n")
  message(FATAL_ERROR "pellumo --version: status ${rc}, said '${out}'")
endif()

# From another folder, with a home of its own: nothing relative to the working folder either.
file(MAKE_DIRECTORY ${WORK_DIR}/home)
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=XDG_DATA_HOME HOME=${WORK_DIR}/home
                        ${prefix}/bin/pellumo --headless --seconds 2
                WORKING_DIRECTORY ${WORK_DIR}/home OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out MATCHES "screen Home, [0-9]+ coins, game ready")
  message(FATAL_ERROR "the installed game did not boot to Home (status ${rc}):\n${out}\n${err}")
endif()
if(NOT out MATCHES "game files: ${prefix}/share/pellumo\n")
  message(FATAL_ERROR "the installed game took its files from elsewhere:\n${out}")
endif()
if(NOT EXISTS ${WORK_DIR}/home/.local/share/pellumo/content/bootupData.txt)
  message(FATAL_ERROR "the shipped files were not seeded into the player's folder")
endif()

if(VALIDATE)
  execute_process(COMMAND ${VALIDATE} ${prefix}/share/applications/pellumo.desktop
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
    message(FATAL_ERROR "the desktop entry does not validate:\n${out}${err}")
  endif()
endif()
file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "installed to a prefix, moved, booted to Home from ${prefix}")
