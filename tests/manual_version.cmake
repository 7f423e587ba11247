# The manual page's header names the version that project() sets, as `kestrune --version` prints it,
# and the date CHANGELOG.md gives that version, where it gives one.
#   cmake -DMANUAL=<doc/kestrune.1> -DVERSION=<version> -DCHANGELOG=<CHANGELOG.md> -P manual_version.cmake
file(STRINGS "${MANUAL}" title REGEX "^\\.TH ")
if(NOT title MATCHES "\"kestrune ${VERSION}\"")
    message(FATAL_ERROR "${MANUAL}: '${title}' does not name kestrune ${VERSION}")
endif()
string(REPLACE "." "\\." version_pattern "${VERSION}")
file(STRINGS "${CHANGELOG}" section REGEX "^## \\[${version_pattern}\\] - ")
if(section MATCHES " - ([0-9-]+)$")
    set(date ${CMAKE_MATCH_1})
    if(NOT title MATCHES "^\\.TH KESTRUNE 1 ${date} ")
        message(FATAL_ERROR "${MANUAL}: '${title}' is not dated ${date}, as CHANGELOG.md dates ${VERSION}")
    endif()
endif()
