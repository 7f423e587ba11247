# The same sources and commit give the same bytes on any machine. The build's own folders are
# not written into the binaries: __FILE__ in assertions and any debug information name paths
# relative to the source tree. SOURCE_DATE_EPOCH (the last commit's time, set by
# packaging/release.sh) dates the .deb's changelog and the archives' entries.
if(NOT MSVC)
    add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=" "-ffile-prefix-map=${PROJECT_BINARY_DIR}/=")
endif()
# A PE header holds a link time unless told not to; Debian's binutils take SOURCE_DATE_EPOCH,
# other MinGW-w64 linkers don't.
if(MINGW)
    add_link_options(-Wl,--no-insert-timestamp)
endif()
