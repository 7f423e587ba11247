# Run by CPack on the staged files of each package before it is packed (CPACK_PRE_BUILD_SCRIPTS).
#   DEB: the manual page gzipped, a Debian copyright file in place of LICENSE, Debian's changelog
#        made from CHANGELOG.md, zsh's completion where Debian's zsh looks, and the lintian
#        overrides (see debian-overrides below).
#   ZIP: kestrune.exe, its PowerShell completion and the documents side by side at the top, as a
#        Windows user expects.
#   TGZ: the install tree as it is.
set(stage "${CPACK_TEMPORARY_DIRECTORY}")

if(CPACK_GENERATOR STREQUAL "DEB")
    set(usr "${stage}${CPACK_PACKAGING_INSTALL_PREFIX}")
    set(doc "${usr}/share/doc/${CPACK_PACKAGE_NAME}")
    execute_process(COMMAND gzip -9n "${usr}/share/man/man1/kestrune.1" RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "gzip of the manual page failed")
    endif()

    file(READ "${CPACK_RESOURCE_FILE_LICENSE}" license)
    string(REGEX REPLACE "\n\n" "\n.\n" license "${license}")
    string(REGEX REPLACE "\n" "\n " license "${license}")
    file(WRITE "${doc}/copyright"
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
        "Upstream-Name: ${CPACK_PACKAGE_NAME}\n\n"
        "Files: *\nCopyright: 2026 the kestrune developers\nLicense: Expat\n ${license}\n")
    file(REMOVE "${doc}/LICENSE")
    # Debian's zsh looks for packages' completions in vendor-completions.
    file(MAKE_DIRECTORY "${usr}/share/zsh/vendor-completions")
    file(RENAME "${usr}/share/zsh/site-functions/_kestrune" "${usr}/share/zsh/vendor-completions/_kestrune")
    file(REMOVE_RECURSE "${usr}/share/zsh/site-functions")

    # Debian's changelog, made from CHANGELOG.md: each version's entries and date. A snapshot's
    # first entry is dated as the build is (SOURCE_DATE_EPOCH in a release).
    string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
    execute_process(COMMAND python3 "${CPACK_KESTRUNE_SOURCE_DIR}/packaging/debian_changelog.py"
            "${CPACK_KESTRUNE_SOURCE_DIR}/CHANGELOG.md" "${CPACK_PACKAGE_NAME}" "${CPACK_PACKAGE_VERSION}"
            "${CPACK_DEBIAN_PACKAGE_MAINTAINER}" "${date}"
        OUTPUT_FILE "${doc}/changelog" RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "the Debian changelog could not be made from CHANGELOG.md")
    endif()
    file(REMOVE "${doc}/CHANGELOG.md")  # the changelog holds it
    execute_process(COMMAND gzip -9n "${doc}/changelog")

    # Its mode is set, not copied: a checkout made under umask 077 has it 600.
    file(COPY "${CMAKE_CURRENT_LIST_DIR}/debian-overrides/${CPACK_PACKAGE_NAME}"
        DESTINATION "${usr}/share/lintian/overrides"
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
elseif(CPACK_GENERATOR STREQUAL "ZIP")
    file(GLOB_RECURSE files "${stage}/*")
    foreach(file IN LISTS files)
        get_filename_component(name "${file}" NAME)
        if(NOT IS_DIRECTORY "${file}")
            file(RENAME "${file}" "${stage}/${name}")
        endif()
    endforeach()
    file(REMOVE_RECURSE "${stage}/bin" "${stage}/share")
endif()
