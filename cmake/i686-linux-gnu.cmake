# Cross-compiles for i686 Linux with Debian's g++-i686-linux-gnu and runs the tests under
# qemu-i386-static (qemu-user-static). GoogleTest, libogg and libvorbis for the target come from
# Debian's multiarch packages in /usr/lib/i386-linux-gnu; see .ci/cross-test.sh.
#   cmake -B build-i686-linux-gnu -DCMAKE_TOOLCHAIN_FILE=cmake/i686-linux-gnu.cmake
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
kestrune_debian_cross(i686-linux-gnu i686 i386 i386-linux-gnu)
