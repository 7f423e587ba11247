# Packages, made from the install rules by `cpack --config <build>/CPackConfig.cmake`: a .tar.gz
# and a .deb on Linux, a .zip in a Windows build. The version is project()'s. Before each package
# is packed, package_layout.cmake shapes its files to the platform's customs.
set(CPACK_PACKAGE_NAME kestrune)
set(CPACK_PACKAGE_VERSION ${KESTRUNE_VERSION_NAME})
set(CPACK_PACKAGE_VENDOR "the kestrune developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "make an Ogg Vorbis file announce a length of about 105 seconds")
set(CPACK_PACKAGE_DESCRIPTION
    "kestrune reads the sample rate from an Ogg Vorbis file's first page, finds
the last page of that Vorbis stream that carries a position, and writes the
position 105 seconds after the stream's start into that page's granule
position with a new page checksum, in place. A player then shows a length of
about 105 seconds. No other byte changes and the file keeps its size; a file
it refuses is left untouched.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_KESTRUNE_SOURCE_DIR ${PROJECT_SOURCE_DIR})  # for package_layout.cmake
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_layout.cmake)

# The packages are named after the machine the program is built for, not the one building it.
if(WIN32)
    set(CPACK_GENERATOR ZIP)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(CPACK_SYSTEM_NAME win64)
    else()
        set(CPACK_SYSTEM_NAME win32)
    endif()
else()
    set(CPACK_GENERATOR "TGZ;DEB")
    string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" processor)
    # kestrune-<version>-linux-x86_64.tar.gz, kestrune-<version>-linux-aarch64.tar.gz
    string(TOLOWER "${CMAKE_SYSTEM_NAME}-${processor}" CPACK_SYSTEM_NAME)
    if(processor MATCHES "^(x86_64|amd64)$")
        set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
    elseif(processor MATCHES "^(i[3-6]86|x86)$")
        set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
    elseif(processor MATCHES "^(aarch64|arm64)$")
        set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
    elseif(processor MATCHES "^(s390x|ppc64le|riscv64|armhf|armel)$")
        set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${processor})
    else()
        message(WARNING "no Debian architecture known for ${CMAKE_SYSTEM_PROCESSOR}; the .deb is named by dpkg's")
    endif()
endif()

# Debian: the binary is static, so the package depends on nothing.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "the kestrune developers <kestrune@users.noreply.invalid>")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "")

include(CPack)
