# The .deb, checked from outside: made with cpack, its control fields read, unpacked without
# installing (dpkg-deb -x into a folder, no chroot) and checked as the install is: Debian's
# places, no secret key, the game booted headless from there. With lintian given, the package
# must show no error and no warning (lintian's output is printed).
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DVERSION=... -DSOURCE_DIR=... [-DLINTIAN=lintian] -P PackageCheck.cmake
foreach(var BUILD_DIR WORK_DIR VERSION SOURCE_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/NoSecrets.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/InstalledGame.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND cpack --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}/cpack
                        -D CPACK_OUTPUT_FILE_PREFIX=${WORK_DIR}/packages
                WORKING_DIRECTORY ${BUILD_DIR} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(GLOB debs ${WORK_DIR}/packages/pellumo_*.deb)
list(LENGTH debs count)
if(NOT rc EQUAL 0 OR NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made no package (status ${rc}):\n${out}\n${err}")
endif()
list(GET debs 0 deb)

execute_process(COMMAND dpkg-deb --field ${deb} Package Version Section Depends
                OUTPUT_VARIABLE fields RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT fields MATCHES "Package: pellumo\n" OR NOT fields MATCHES "Version: ${VERSION}-[0-9]+\n"
   OR NOT fields MATCHES "Section: games\n" OR NOT fields MATCHES "Depends: [^\n]*fonts-dejavu-core"
   OR NOT fields MATCHES "Depends: [^\n]*fonts-noto-color-emoji")
  message(FATAL_ERROR "the package's control fields:\n${fields}")
endif()

execute_process(COMMAND dpkg-deb -x ${deb} ${WORK_DIR}/root RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -x: ${err}")
endif()
pellumo_check_installed_files(${WORK_DIR}/root/usr)
pellumo_check_no_secrets(${WORK_DIR}/root ${SOURCE_DIR}/config/catalogue.dev.key)
pellumo_check_installed_game(${WORK_DIR}/root/usr ${WORK_DIR}/home)

if(LINTIAN)
  execute_process(COMMAND ${LINTIAN} --info --display-info ${deb}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  # Running as root it says so on standard error; that is no finding on the package.
  if(NOT rc MATCHES "^[01]$")
    message(FATAL_ERROR "lintian did not run (status ${rc}):\n${out}${err}")
  endif()
  string(REGEX REPLACE "running with root privileges is not recommended!\n?" "" err "${err}")
  message(STATUS "lintian ${deb}:\n${out}${err}")
  if("${out}${err}" MATCHES "(^|\n)[EW]: ")
    message(FATAL_ERROR "lintian finds errors or warnings in the package")
  endif()
endif()
file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "${deb}: unpacked, booted to Home from it; no secret in it")
