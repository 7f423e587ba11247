# Command-line cases on the real executable: usage, each failure message with its status, and
# successful patches compared byte for byte with the committed result of the same input. They run
# the same way natively and, in a cross build, under the emulator (Wine), where only the line
# ending may differ.
set(cli_data ${CMAKE_CURRENT_SOURCE_DIR}/data/cli)
# The emulator may be a command with arguments, a list such as qemu-s390x-static;-L;/usr/s390x-linux-gnu.
# It crosses to the scripts as one -D argument with its words joined by "|", and they split it again.
set(emulator_define "")
if(CMAKE_CROSSCOMPILING_EMULATOR)
    string(REPLACE ";" "|" emulator_words "${CMAKE_CROSSCOMPILING_EMULATOR}")
    set(emulator_define "-DEMULATOR=${emulator_words}")
endif()
set(cli_work ${CMAKE_CURRENT_BINARY_DIR}/cli)
set(rate_line "Audio sample rate is 44100.")
set(patched_line "Ogg file patched with aproximate length of 105 seconds.")

# kestrune_cli_case(<name> <status> <output lines> [INPUT <file> [NAME <name>] [EXPECTED_FILE <file>]]
#                   [ARG <argument>] [FIFO <name>] [MORE_ARGS <argument>...] [ERROR <line>])
# An output of "-" is none at all; ERROR, when given, is standard error's first line.
function(kestrune_cli_case name status output)
    cmake_parse_arguments(PARSE_ARGV 3 case "" "INPUT;NAME;EXPECTED_FILE;ARG;FIFO;ERROR" "MORE_ARGS")
    string(REPLACE ";" "|" lines "${output}")
    set(defines -DTOOL=$<TARGET_FILE:kestrune> -DWORK_DIR=${cli_work}/${name} -DEXPECTED_STATUS=${status}
        "-DEXPECTED_OUTPUT=${lines}" ${emulator_define})
    if(case_INPUT)
        if(NOT case_NAME)
            get_filename_component(case_NAME "${case_INPUT}" NAME)
        endif()
        list(APPEND defines "-DINPUT=${case_INPUT}" "-DNAME=${case_NAME}")
    endif()
    foreach(option EXPECTED_FILE ARG FIFO)
        if(DEFINED case_${option})
            list(APPEND defines "-D${option}=${case_${option}}")
        endif()
    endforeach()
    if(DEFINED case_ERROR)
        list(APPEND defines "-DEXPECTED_ERROR=${case_ERROR}")
    endif()
    if(DEFINED case_MORE_ARGS)
        string(REPLACE ";" "|" more "${case_MORE_ARGS}")
        list(APPEND defines "-DMORE_ARGS=${more}")
    endif()
    add_test(NAME cli.${name} COMMAND ${CMAKE_COMMAND} ${defines} -P ${PROJECT_SOURCE_DIR}/cmake/run_cli_case.cmake)
    # Wine converts arguments and file names by the locale, and is noisy on standard error.
    set_tests_properties(cli.${name} PROPERTIES ENVIRONMENT "LC_ALL=C.UTF-8;WINEDEBUG=-all" TIMEOUT 120)
endfunction()

kestrune_cli_case(usage 0 "Usage Kestrune <filename.ogg>")
kestrune_cli_case(version 0 "kestrune ${KESTRUNE_VERSION_NAME}" ARG --version)
# "--" ends the options: a file named --help is patched.
kestrune_cli_case(options_end 0 "${rate_line};Old song length:3 seconds.;${patched_line}"
    ARG -- INPUT ${CMAKE_CURRENT_SOURCE_DIR}/data/oggenc-44100-stereo-3s.ogg NAME --help
    EXPECTED_FILE ${cli_data}/patched/oggenc-44100-stereo-3s.ogg)
kestrune_cli_case(missing_file 1 "Could not open file." ARG no-such-file.ogg)
kestrune_cli_case(directory 1 "Could not open file." ARG .
    ERROR "kestrune: .: Is a directory (use -r to search it)")
# A mistyped option refuses the whole command line before any file is opened: the file is unchanged.
kestrune_cli_case(unknown_option 1 "-" ARG --restor INPUT ${CMAKE_CURRENT_SOURCE_DIR}/data/oggenc-44100-stereo-3s.ogg
    MORE_ARGS -r ERROR "kestrune: unknown option '--restor'\; did you mean '--restore'?")
kestrune_cli_case(mode_without_file 1 "-" ARG --restore MORE_ARGS -r ERROR "kestrune: no file or folder given")
kestrune_cli_case(twenty_bytes 1 "Could not read ogg header." INPUT ${cli_data}/twenty-bytes.ogg)
kestrune_cli_case(riff 1 "Not a valid ogg header." INPUT ${cli_data}/riff.ogg)
# An Opus file named .ogg: positions at 48 kHz, the length from the pre-skip (312 samples).
kestrune_cli_case(opus 0 "Audio sample rate is 48000.;Old song length:0 seconds.;${patched_line}"
    INPUT ${cli_data}/opus.ogg EXPECTED_FILE ${cli_data}/patched/opus.ogg)
# Behind a Skeleton track, as oggz-chop writes it, the Vorbis stream is patched; a video stream
# among the opening pages is refused, and named.
kestrune_cli_case(skeleton 0 "Audio sample rate is 8000.;Old song length:21 seconds.;${patched_line}"
    INPUT ${CMAKE_CURRENT_SOURCE_DIR}/data/oggz-chop-skeleton-8000-mono-from-10s.ogg
    EXPECTED_FILE ${cli_data}/patched/oggz-chop-skeleton-8000-mono-from-10s.ogg)
kestrune_cli_case(skeleton_theora 1 "Not a valid ogg-vorbis header." INPUT ${cli_data}/skeleton-theora-vorbis.ogg
    ERROR "kestrune: skeleton-theora-vorbis.ogg: an Ogg Theora file, not Vorbis")
kestrune_cli_case(vorbis_version_1 1 "Not a valid ogg-vorbis header." INPUT ${cli_data}/vorbis-version-1.ogg)
kestrune_cli_case(first_page_only 1 "${rate_line};Could not find last ogg page." INPUT ${cli_data}/first-page-only.ogg)
# A page start in the last bytes, whose header would run past the end, is no page.
kestrune_cli_case(pattern_in_last_bytes 0 "${rate_line};Old song length:200 seconds.;${patched_line}"
    INPUT ${cli_data}/pattern-in-last-bytes.ogg EXPECTED_FILE ${cli_data}/patched/pattern-in-last-bytes.ogg)
kestrune_cli_case(body_cut_short 1 "${rate_line};Could not find last ogg page." INPUT ${cli_data}/body-cut-short.ogg)
# Cut one byte short of the end: the complete page below the cut one is patched.
kestrune_cli_case(cut_in_last_page 0 "${rate_line};Old song length:200 seconds.;${patched_line}"
    INPUT ${cli_data}/cut-in-last-page.ogg EXPECTED_FILE ${cli_data}/patched/cut-in-last-page.ogg)
kestrune_cli_case(damaged_last_page 0 "${rate_line};Old song length:200 seconds.;${patched_line}"
    INPUT ${cli_data}/damaged-last-page.ogg EXPECTED_FILE ${cli_data}/patched/damaged-last-page.ogg)
kestrune_cli_case(real_file 0 "${rate_line};Old song length:3 seconds.;${patched_line}"
    INPUT ${CMAKE_CURRENT_SOURCE_DIR}/data/oggenc-44100-stereo-3s.ogg
    EXPECTED_FILE ${cli_data}/patched/oggenc-44100-stereo-3s.ogg)
kestrune_cli_case(no_position_last_page 0 "${rate_line};Old song length:200 seconds.;${patched_line}"
    INPUT ${cli_data}/no-position-last-page.ogg EXPECTED_FILE ${cli_data}/patched/no-position-last-page.ogg)
# Vorbis and Theora multiplexed, a video page last: the audio's last page is patched.
kestrune_cli_case(multiplexed 0 "${rate_line};Old song length:3 seconds.;${patched_line}"
    INPUT ${CMAKE_CURRENT_SOURCE_DIR}/data/ffmpeg-vorbis-theora-3s.ogg
    EXPECTED_FILE ${cli_data}/patched/ffmpeg-vorbis-theora-3s.ogg)
kestrune_cli_case(chained 1 "${rate_line};Chained ogg files are not supported."
    INPUT ${CMAKE_CURRENT_SOURCE_DIR}/data/oggenc-chained-44100-22050.ogg)
# Several files: each file's lines follow its name; one that fails makes the status 1.
kestrune_cli_case(several_files 1
    "cut-in-last-page.ogg:;${rate_line};Old song length:200 seconds.;${patched_line};no-such-file.ogg:;Could not open file.;.:;Could not open file."
    INPUT ${cli_data}/cut-in-last-page.ogg EXPECTED_FILE ${cli_data}/patched/cut-in-last-page.ogg
    MORE_ARGS no-such-file.ogg .)
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Windows")
    # A named pipe is refused at once instead of waiting for a writer.
    kestrune_cli_case(fifo 1 "Could not open file." FIFO pipe.ogg)
endif()
# An emulator given with arguments reaches the script whole: here `env` with a setting stands in
# for one such as qemu-s390x-static;-L;/usr/s390x-linux-gnu.
find_program(KESTRUNE_ENV env)
if(NOT CMAKE_CROSSCOMPILING AND KESTRUNE_ENV)
    set(emulator_define "-DEMULATOR=${KESTRUNE_ENV}|KESTRUNE_UNUSED=1")
    kestrune_cli_case(emulator_with_arguments 0 "${rate_line};Old song length:3 seconds.;${patched_line}"
        INPUT ${CMAKE_CURRENT_SOURCE_DIR}/data/oggenc-44100-stereo-3s.ogg
        EXPECTED_FILE ${cli_data}/patched/oggenc-44100-stereo-3s.ogg)
    set(emulator_define "")
endif()
# A name outside every ANSI code page: on Windows it opens only through the UTF-16 arguments.
kestrune_cli_case(unicode_name 0 "${rate_line};Old song length:3 seconds.;${patched_line}"
    INPUT ${CMAKE_CURRENT_SOURCE_DIR}/data/oggenc-44100-stereo-3s.ogg NAME "Şarkı_音楽_🎵.ogg"
    EXPECTED_FILE ${cli_data}/patched/oggenc-44100-stereo-3s.ogg)
# The same with --json: the name is the object's path, as text (on Windows, from UTF-16).
kestrune_cli_case(json_unicode_name 0
    "{\"type\":\"write\",\"path\":{\"text\":\"Şarkı_音楽_🎵.ogg\"},\"mode\":\"patch\",\"last_page_offset\":8151,\
\"position\":4630500};\
{\"type\":\"file\",\"path\":{\"text\":\"Şarkı_音楽_🎵.ogg\"},\"mode\":\"patch\",\"outcome\":\"patched\",\
\"codec\":\"vorbis\",\"sample_rate\":44100,\"last_page_offset\":8151,\"start\":0,\"stored\":{\"position\":132300,\"seconds\":3},\
\"written\":{\"position\":4630500,\"seconds\":105}};\
{\"type\":\"summary\",\"mode\":\"patch\",\"files\":1,\"patched\":1,\"restored\":0,\"agrees\":0,\"differs\":0,\
\"unchanged\":0,\"not_vorbis\":0,\"refused\":0,\"status\":0}"
    ARG --json INPUT ${CMAKE_CURRENT_SOURCE_DIR}/data/oggenc-44100-stereo-3s.ogg NAME "Şarkı_音楽_🎵.ogg"
    EXPECTED_FILE ${cli_data}/patched/oggenc-44100-stereo-3s.ogg)

# Three files, one refused, in one run: Windows builds are given "*.ogg" and expand it themselves.
set(pattern OFF)
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
    set(pattern ON)
endif()
add_test(NAME cli.wildcards COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:kestrune> ${emulator_define}
    -DDATA=${cli_data} -DSAMPLE=${CMAKE_CURRENT_SOURCE_DIR}/data/oggenc-44100-stereo-3s.ogg
    -DWORK_DIR=${cli_work}/wildcards -DPATTERN=${pattern} -P ${CMAKE_CURRENT_SOURCE_DIR}/cli/wildcard_case.cmake)
set_tests_properties(cli.wildcards PROPERTIES ENVIRONMENT "LC_ALL=C.UTF-8;WINEDEBUG=-all" TIMEOUT 120)
# A pattern that matches nothing stays as given; a name with spaces, quoted, is one file.
kestrune_cli_case(unmatched_pattern 1 "Could not open file." ARG "nothing*.ogg")
kestrune_cli_case(spaced_name 0 "${rate_line};Old song length:3 seconds.;${patched_line}"
    INPUT ${CMAKE_CURRENT_SOURCE_DIR}/data/oggenc-44100-stereo-3s.ogg NAME "my song [live].ogg"
    EXPECTED_FILE ${cli_data}/patched/oggenc-44100-stereo-3s.ogg)
# A path of over 260 characters, the old Windows limit that the program's manifest lifts.
string(REPEAT "long-folder-name-" 4 folder)
kestrune_cli_case(long_path 0 "${rate_line};Old song length:3 seconds.;${patched_line}"
    INPUT ${CMAKE_CURRENT_SOURCE_DIR}/data/oggenc-44100-stereo-3s.ogg
    NAME "${folder}1/${folder}2/${folder}3/${folder}4/song.ogg"
    EXPECTED_FILE ${cli_data}/patched/oggenc-44100-stereo-3s.ogg)

# A last page beyond 4 GiB in a sparse file; needs dd, as on any Linux host.
find_program(KESTRUNE_DD dd)
if(KESTRUNE_DD)
    set(large_defines -DTOOL=$<TARGET_FILE:kestrune> -DDATA=${cli_data} -DWORK_DIR=${cli_work}/large_file
        ${emulator_define})
    add_test(NAME cli.large_file COMMAND ${CMAKE_COMMAND} ${large_defines}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/cli/large_file_case.cmake)
    set_tests_properties(cli.large_file PROPERTIES ENVIRONMENT "LC_ALL=C.UTF-8;WINEDEBUG=-all" TIMEOUT 120)
endif()

# Check and restore: the patched sample differs (status 2), restore gives it the audio's end, and
# the original agrees and is left as it was.
set(sample ${CMAKE_CURRENT_SOURCE_DIR}/data/oggenc-44100-stereo-3s.ogg)
set(lengths_105 "${rate_line};Stored length:105.000 seconds.;Audio length:3.001 seconds.")
set(lengths_3 "${rate_line};Stored length:3.000 seconds.;Audio length:3.001 seconds.")
kestrune_cli_case(check_agrees 0 "${lengths_3};Stored length agrees with the audio." ARG --check INPUT ${sample})
kestrune_cli_case(check_differs 2 "${lengths_105};Stored length differs from the audio."
    ARG --check INPUT ${cli_data}/patched/oggenc-44100-stereo-3s.ogg)
kestrune_cli_case(restore 0 "${lengths_105};Ogg file restored to the length of its audio."
    ARG --restore INPUT ${cli_data}/patched/oggenc-44100-stereo-3s.ogg
    EXPECTED_FILE ${cli_data}/restored/oggenc-44100-stereo-3s.ogg)
kestrune_cli_case(restore_unchanged 0 "${lengths_3};Ogg file unchanged: its stored length agrees with the audio."
    ARG --restore INPUT ${sample})
# -r over nested folders, in name order, with a count at the end.
add_test(NAME cli.recursive COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:kestrune> ${emulator_define}
    -DDATA=${cli_data} -DSAMPLE=${sample} -DWORK_DIR=${cli_work}/recursive
    -P ${CMAKE_CURRENT_SOURCE_DIR}/cli/recursive_case.cmake)
set_tests_properties(cli.recursive PROPERTIES ENVIRONMENT "LC_ALL=C.UTF-8;WINEDEBUG=-all" TIMEOUT 120)
