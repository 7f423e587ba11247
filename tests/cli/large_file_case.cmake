# The real executable on a sparse file of over 4 GiB: the first page at 0 and the last page at
# 4 GiB + 1000, cut with dd from data/cli/damaged-last-page.ogg, whose page at 58 is 128 bytes.
# The patched page must equal the same page of the committed patched file.
#   cmake -DTOOL=<exe> [-DEMULATOR=<command|arg|...>] -DDATA=<data/cli> -DWORK_DIR=<dir> -P large_file_case.cmake
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")  # a command and its arguments
set(offset 4294968296)
set(big "${WORK_DIR}/big.ogg")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(REMOVE "${big}")

function(dd)
    execute_process(COMMAND dd ${ARGN} bs=1 status=none RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "dd ${ARGN} failed")
    endif()
endfunction()
dd(if=${DATA}/damaged-last-page.ogg of=${big} count=58)
dd(if=${DATA}/damaged-last-page.ogg of=${big} skip=58 count=128 seek=${offset} conv=notrunc)

execute_process(COMMAND ${EMULATOR} "${TOOL}" big.ogg
    WORKING_DIRECTORY "${WORK_DIR}" OUTPUT_VARIABLE output RESULT_VARIABLE status)
file(REMOVE "${WORK_DIR}/page.ogg" "${WORK_DIR}/expected.ogg")
dd(if=${big} of=${WORK_DIR}/page.ogg skip=${offset} count=128)
file(SIZE "${big}" size)
file(REMOVE "${big}")

string(REPLACE "\r\n" "\n" output "${output}")
set(expected "Audio sample rate is 44100.\nOld song length:200 seconds.\nOgg file patched with aproximate length of 105 seconds.\n")
if(NOT status EQUAL 0 OR NOT output STREQUAL expected)
    message(FATAL_ERROR "exit status ${status}, output:\n${output}")
endif()
math(EXPR want "${offset} + 128")
if(NOT size EQUAL want)
    message(FATAL_ERROR "the file's size became ${size}")
endif()
dd(if=${DATA}/patched/damaged-last-page.ogg of=${WORK_DIR}/expected.ogg skip=58 count=128)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK_DIR}/page.ogg" "${WORK_DIR}/expected.ogg"
    RESULT_VARIABLE differs)
if(differs)
    message(FATAL_ERROR "the page beyond 4 GiB is not patched as expected")
endif()
