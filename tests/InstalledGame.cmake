# Checks of an installed game under PREFIX (a moved `cmake --install` prefix, or the usr/ of an
# unpacked .deb), shared by the install and package checks.

# What must be there, in Debian's places for a game, and what must not: no programs in bin/, no
# copy of the system's fonts, no config folder (the development key pair lives in the sources).
function(pellumo_check_installed_files prefix)
  set(missing)
  foreach(f games/pellumo games/pellumo-content games/pellumo-server games/pellumo-api
            share/games/pellumo/assets/ui/home_view.json share/games/pellumo/assets/devkit/test_ad.ogv
            share/games/pellumo/streaming/bootupData.txt share/games/pellumo/streaming/icons
            share/games/pellumo/content/catalogue.json share/applications/pellumo.desktop
            share/icons/hicolor/scalable/apps/pellumo.svg
            share/man/man6/pellumo.6.gz share/man/man6/pellumo-content.6.gz share/man/man6/pellumo-server.6.gz
            share/man/man6/pellumo-api.6.gz
            share/doc/pellumo/copyright share/doc/pellumo/changelog.Debian.gz)
    if(NOT EXISTS ${prefix}/${f})
      list(APPEND missing ${f})
    endif()
  endforeach()
  if(missing)
    message(FATAL_ERROR "not installed: ${missing}")
  endif()
  set(unwanted)
  foreach(f bin share/pellumo share/games/pellumo/config share/games/pellumo/assets/fonts)
    if(EXISTS ${prefix}/${f})
      list(APPEND unwanted ${f})
    endif()
  endforeach()
  file(GLOB_RECURSE fonts ${prefix}/*.ttf ${prefix}/*.otf)
  if(unwanted OR fonts)
    message(FATAL_ERROR "installed where nothing should be: ${unwanted} ${fonts}")
  endif()
  # Each icon is as large as its folder says (a PNG's width and height follow its signature).
  foreach(size 16 24 32 48 64 128 256 512)
    set(png ${prefix}/share/icons/hicolor/${size}x${size}/apps/pellumo.png)
    if(NOT EXISTS ${png})
      message(FATAL_ERROR "no ${size} px icon")
    endif()
    file(READ ${png} header HEX OFFSET 16 LIMIT 8)
    math(EXPR want "${size}" OUTPUT_FORMAT HEXADECIMAL)
    string(REGEX REPLACE "^0x" "" want "${want}")
    string(LENGTH "${want}" n)
    math(EXPR pad "8 - ${n}")
    string(REPEAT "0" ${pad} zeros)
    string(TOLOWER "${zeros}${want}${zeros}${want}" want)
    if(NOT header STREQUAL want)
      message(FATAL_ERROR "the ${size} px icon is ${header} (width and height, hex), not ${size} x ${size}")
    endif()
  endforeach()
endfunction()

# The installed game boots to Home headless from another folder, with a home of its own (nothing
# relative to the working folder either), from the installed files and with the system's fonts;
# the installed dev server, with no key of its own, says what to pass.
function(pellumo_check_installed_game prefix home)
  file(REMOVE_RECURSE ${home})
  file(MAKE_DIRECTORY ${home})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=XDG_DATA_HOME HOME=${home}
                          ${prefix}/games/pellumo --headless --seconds 2
                  WORKING_DIRECTORY ${home} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 60)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "screen Home, [0-9]+ coins, game ready")
    message(FATAL_ERROR "the installed game did not boot to Home (status ${rc}):\n${out}\n${err}")
  endif()
  if(NOT out MATCHES "game files: ${prefix}/share/games/pellumo\n")
    message(FATAL_ERROR "the installed game took its files from elsewhere:\n${out}")
  endif()
  set(data ${home}/.local/share/pellumo)
  if(NOT EXISTS ${data}/content/bootupData.txt)
    message(FATAL_ERROR "the shipped files were not seeded into the player's folder")
  endif()
  set(log "")
  if(EXISTS ${data}/logs/pellumo.log)
    file(READ ${data}/logs/pellumo.log log)
  endif()
  if("${err}${log}" MATCHES "[Ff]ont")
    message(FATAL_ERROR "the installed game did not find its fonts:\n${err}\n${log}")
  endif()

  # The sample content's source, as an author would serve it from the install: refused, with
  # the option to pass, and never served with a key found somewhere in the install.
  execute_process(COMMAND ${prefix}/games/pellumo-server --source ${prefix}/share/games/pellumo/content --port 0
                  WORKING_DIRECTORY ${home} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 20)
  if(NOT rc EQUAL 2 OR NOT err MATCHES "--source needs --signing-key FILE")
    message(FATAL_ERROR "the installed pellumo-server --source without --signing-key (status ${rc}):\n${out}\n${err}")
  endif()
endfunction()
