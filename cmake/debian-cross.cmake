# What Debian's cross toolchain files share: the cross compiler of TRIPLE, the target's libraries
# from MULTIARCH (/usr/lib/<multiarch>, installed as <package>:<arch>), and the user-mode emulator
# qemu-<QEMU>-static. The emulator runs the target's programs with the multiarch C and C++
# runtime (libc6:<arch>, libstdc++6:<arch>), the one the target's GoogleTest was built against:
# with the cross compiler's own (qemu's -L /usr/<triple>) a GoogleTest program fails its stack
# check on s390x.
macro(kestrune_debian_cross triple processor qemu multiarch)
    set(CMAKE_SYSTEM_NAME Linux)
    set(CMAKE_SYSTEM_PROCESSOR ${processor})
    set(CMAKE_C_COMPILER ${triple}-gcc)
    set(CMAKE_CXX_COMPILER ${triple}-g++)
    set(CMAKE_LIBRARY_ARCHITECTURE ${multiarch})
    # Only the target's packages: never the build machine's libraries or pkg-config files.
    set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${multiarch}/pkgconfig:/usr/share/pkgconfig)
    set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /usr/lib/x86_64-linux-gnu/cmake)
    find_program(KESTRUNE_QEMU qemu-${qemu}-static)
    if(KESTRUNE_QEMU)
        set(CMAKE_CROSSCOMPILING_EMULATOR ${KESTRUNE_QEMU})
    endif()
endmacro()
