# A folder of three files, one refused, patched by one run: under Windows given "*.ogg", which the
# program expands itself, elsewhere given the three names as a shell expands them. Both must print
# the same lines and leave the same bytes.
#   cmake -DTOOL=<exe> [-DEMULATOR=<command|arg|...>] -DDATA=<data/cli> -DSAMPLE=<3 s fixture>
#         -DWORK_DIR=<dir> -DPATTERN=ON|OFF -P wildcard_case.cmake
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
if(NOT status EQUAL 1 OR NOT output STREQUAL expected)
    message(FATAL_ERROR "exit status ${status}, expected 1\noutput:\n${output}\nexpected:\n${expected}")
endif()
foreach(name after IN ZIP_LISTS names afters)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK_DIR}/${name}" "${after}"
        RESULT_VARIABLE differs)
    if(differs)
        message(FATAL_ERROR "${name} is not byte for byte ${after}")
    endif()
endforeach()
