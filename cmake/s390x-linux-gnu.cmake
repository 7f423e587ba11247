# Cross-compiles for s390x Linux with Debian's g++-s390x-linux-gnu and runs the tests under
# qemu-s390x-static (qemu-user-static). GoogleTest, libogg and libvorbis for the target come from
# Debian's multiarch packages in /usr/lib/s390x-linux-gnu; see .ci/cross-test.sh.
#   cmake -B build-s390x-linux-gnu -DCMAKE_TOOLCHAIN_FILE=cmake/s390x-linux-gnu.cmake
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
kestrune_debian_cross(s390x-linux-gnu s390x s390x s390x-linux-gnu)
