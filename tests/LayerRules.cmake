# The layer rules, checked over the source tree on every test run:
#  - only src/platform includes SDL, curl, SQLite, zip, zlib, libsodium, libnotify, fontconfig, Ogg, Theora, Vorbis or ALSA
#    headers (the game in src/ and
#    app/ reaches them through the platform's interfaces);
#  - src/data, src/packs and src/framework never include core/Main.h (records, packs and the
#    framework don't know the root object).
# Usage: cmake -DSOURCE_DIR=<repo> -P LayerRules.cmake; fails with every offending line.
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "LayerRules: SOURCE_DIR is not set")
endif()

set(include_start "^[ \t]*#[ \t]*include[ \t]*[<\"]")
set(third_party "${include_start}(SDL[^<>\"]*|curl/[^<>\"]*|sqlite3[^<>\"]*|zip\\.h|zipconf\\.h|zlib\\.h|zconf\\.h|sodium[^<>\"]*|libnotify/[^<>\"]*|fontconfig/[^<>\"]*|glib[^<>\"]*|ogg/[^<>\"]*|theora/[^<>\"]*|vorbis/[^<>\"]*|alsa/[^<>\"]*)[>\"]")
set(root_object "${include_start}([^<>\"]*/)?core/Main\\.h[>\"]")
set(source_files "\\.(h|hh|hpp|c|cc|cpp|cxx|inl|ipp|in)$")

set(violations "")

# Appends "file: line" for each line of the files under `dirs` (minus `skip`) matching `pattern`.
function(check rule pattern dirs skip)
  set(found "")
  foreach(dir ${dirs})
    file(GLOB_RECURSE files LIST_DIRECTORIES false "${SOURCE_DIR}/${dir}/*")
    foreach(f ${files})
      file(RELATIVE_PATH rel "${SOURCE_DIR}" "${f}")
      if(NOT rel MATCHES "${source_files}")
        continue()
      endif()
      if(skip AND rel MATCHES "^${skip}/")
        continue()
      endif()
      file(STRINGS "${f}" lines REGEX "${pattern}")
      foreach(line ${lines})
        string(STRIP "${line}" line)
        list(APPEND found "  ${rel}: ${line}")
      endforeach()
    endforeach()
  endforeach()
  if(found)
    list(JOIN found "\n" text)
    set(violations "${violations}${rule}:\n${text}\n" PARENT_SCOPE)
  endif()
endfunction()

check("SDL, curl, SQLite, zip, zlib, fontconfig, Ogg, Theora, Vorbis or ALSA included outside src/platform" "${third_party}" "src;app" "src/platform")
check("core/Main.h included from the records, the packs or the framework" "${root_object}"
      "src/data;src/packs;src/framework" "")

if(violations)
  message(FATAL_ERROR "Layer rules broken:\n${violations}")
endif()
message(STATUS "Layer rules hold")
