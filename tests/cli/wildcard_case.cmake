# A folder of three files, one refused, patched by one run: under Windows given "*.ogg", which the
# program expands itself, elsewhere given the three names as a shell expands them. Both must print
# the same lines and leave the same bytes.
#   cmake -DTOOL=<exe> [-DEMULATOR=<command|arg|...>] -DDATA=<data/cli> -DSAMPLE=<3 s fixture>
#         -DWORK_DIR=<dir> -DPATTERN=ON|OFF -P wildcard_case.cmake
include(${CMAKE_CURRENT_LIST_DIR}/expect.cmake)
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")  # a command and its arguments
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(names a.ogg b.ogg c.ogg)
set(inputs "${SAMPLE}" "${DATA}/riff.ogg" "${DATA}/cut-in-last-page.ogg")
set(afters "${DATA}/patched/oggenc-44100-stereo-3s.ogg" "${DATA}/riff.ogg" "${DATA}/patched/cut-in-last-page.ogg")
foreach(name input IN ZIP_LISTS names inputs)
    file(COPY_FILE "${input}" "${WORK_DIR}/${name}")
endforeach()
# A name the pattern does not match stays out of the run.
file(WRITE "${WORK_DIR}/notes.txt" "not an ogg file\n")

if(PATTERN)
    set(args "*.ogg")
else()
    set(args ${names})
endif()
execute_process(COMMAND ${EMULATOR} "${TOOL}" ${args}
    WORKING_DIRECTORY "${WORK_DIR}" TIMEOUT 30 OUTPUT_VARIABLE output RESULT_VARIABLE status)
string(REPLACE "\r\n" "\n" output "${output}")
set(patched "Ogg file patched with aproximate length of 105 seconds.\n")
set(expected "a.ogg:\nAudio sample rate is 44100.\nOld song length:3 seconds.\n${patched}"
    "b.ogg:\nNot a valid ogg header.\n"
    "c.ogg:\nAudio sample rate is 44100.\nOld song length:200 seconds.\n${patched}")
string(JOIN "" expected ${expected})
expect_run("${status}" "${output}" 1 "${expected}")
expect_files("${WORK_DIR}" "${names}" "${afters}")
