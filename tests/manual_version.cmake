# The manual page's header names the version that project() sets, as `kestrune --version` prints it.
#   cmake -DMANUAL=<doc/kestrune.1> -DVERSION=<version> -P manual_version.cmake
file(STRINGS "${MANUAL}" title REGEX "^\\.TH ")
if(NOT title MATCHES "\"kestrune ${VERSION}\"")
    message(FATAL_ERROR "${MANUAL}: '${title}' does not name kestrune ${VERSION}")
endif()
