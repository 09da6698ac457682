# A release build must not trust or sign with the development pair, whose secret half is in the
# repository for anyone to read: a game built with the development settings accepts catalogues
# signed by anyone who has the sources. The release configuration (PELLUMO_RELEASE) therefore
# refuses the development settings and the development signing key, unless they are asked for
# by name with PELLUMO_ALLOW_DEV_SETTINGS (for measuring a release build on the sample content).
option(PELLUMO_ALLOW_DEV_SETTINGS
       "Let the release configuration use the development settings and signing key (not for shipping)" OFF)

function(pellumo_release_guard)
  if(NOT PELLUMO_RELEASE)
    return()
  endif()
  set(dev_settings_file ${CMAKE_SOURCE_DIR}/config/settings.dev.json)
  set(dev_key_file ${CMAKE_SOURCE_DIR}/config/catalogue.dev.key)
  set(found)

  # Settings: the development file itself, or any of its values (the development public key
  # among them) in the file given.
  file(REAL_PATH "${PELLUMO_SETTINGS_FILE}" settings_real)
  file(REAL_PATH "${dev_settings_file}" dev_settings_real)
  if(settings_real STREQUAL dev_settings_real)
    list(APPEND found "the development settings file (PELLUMO_SETTINGS_FILE=${PELLUMO_SETTINGS_FILE})")
  else()
    file(READ "${dev_settings_file}" dev_settings)
    file(READ "${PELLUMO_SETTINGS_FILE}" settings)
    string(JSON count ERROR_VARIABLE json_error LENGTH "${dev_settings}")
    set(same)
    if(NOT json_error)
      math(EXPR last "${count} - 1")
      foreach(i RANGE ${last})
        string(JSON name MEMBER "${dev_settings}" ${i})
        if(name MATCHES "^_")
          continue()
        endif()
        string(JSON dev_value GET "${dev_settings}" ${name})
        string(JSON value ERROR_VARIABLE missing GET "${settings}" ${name})
        if(NOT missing AND value STREQUAL dev_value)
          list(APPEND same ${name})
        endif()
      endforeach()
    endif()
    if(same)
      list(JOIN same ", " same)
      list(APPEND found "development values in ${PELLUMO_SETTINGS_FILE} (${same})")
    endif()
  endif()

  # A server's secret an older settings file carried (the cloud store's key pair, the web API's
  # key): the app is readable by anyone who has it, so it holds none; the server keeps its own.
  file(READ "${PELLUMO_SETTINGS_FILE}" settings_text)
  set(secrets)
  foreach(name awsAccessKey awsSecretKey kestrovaAPIKey)
    string(JSON ignored ERROR_VARIABLE missing GET "${settings_text}" ${name})
    if(NOT missing)
      list(APPEND secrets ${name})
    endif()
  endforeach()
  if(secrets)
    list(JOIN secrets ", " secrets)
    list(APPEND found "a server's secret in ${PELLUMO_SETTINGS_FILE} (${secrets})")
  endif()

  # The key the shipped sample content is signed with.
  if(EXISTS "${PELLUMO_CATALOGUE_SIGNING_KEY}")
    file(READ "${PELLUMO_CATALOGUE_SIGNING_KEY}" key)
    file(READ "${dev_key_file}" dev_key)
    string(STRIP "${key}" key)
    string(STRIP "${dev_key}" dev_key)
    if(key STREQUAL dev_key)
      list(APPEND found "the development signing key (PELLUMO_CATALOGUE_SIGNING_KEY=${PELLUMO_CATALOGUE_SIGNING_KEY})")
    endif()
  endif()

  if(NOT found)
    return()
  endif()
  list(JOIN found "\n  - " listed)
  if(NOT PELLUMO_ALLOW_DEV_SETTINGS)
    message(FATAL_ERROR
      "The release configuration (PELLUMO_RELEASE=ON) will not be built with:\n  - ${listed}\n"
      "Its secret key is public in the repository: a game that trusts it accepts anyone's catalogues. "
      "Pass the release settings (-DPELLUMO_SETTINGS_FILE=...) and the release signing key "
      "(-DPELLUMO_CATALOGUE_SIGNING_KEY=...), or, for a build that is never shipped (measuring), "
      "-DPELLUMO_ALLOW_DEV_SETTINGS=ON.")
  endif()
  message(WARNING
    "\n****************************************************************\n"
    "  RELEASE BUILD WITH DEVELOPMENT SECRETS (PELLUMO_ALLOW_DEV_SETTINGS=ON)\n"
    "  - ${listed}\n"
    "  Anyone with the sources can sign catalogues this game accepts.\n"
    "  Do not ship it.\n"
    "****************************************************************")
endfunction()
