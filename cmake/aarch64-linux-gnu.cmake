# Cross-compiles for aarch64 Linux with Debian's g++-aarch64-linux-gnu and runs the tests under
# qemu-aarch64-static (qemu-user-static). GoogleTest, libogg and libvorbis for the target come from
# Debian's multiarch packages in /usr/lib/aarch64-linux-gnu; see .ci/cross-test.sh.
#   cmake -B build-aarch64-linux-gnu -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
kestrune_debian_cross(aarch64-linux-gnu aarch64 aarch64 aarch64-linux-gnu)
