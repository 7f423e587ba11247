# Runs the real executable once, as a user would, and checks what it prints, its exit status and,
# when it was given a file, what became of the file. Called by CTest:
#   cmake -DTOOL=<exe> [-DEMULATOR=<command|arg|...>] -DWORK_DIR=<dir> -DEXPECTED_STATUS=<n>
#         "-DEXPECTED_OUTPUT=<line|line>" [-DINPUT=<file> -DNAME=<name> [-DEXPECTED_FILE=<file>]]
#         [-DARG=<literal argument>] [-DMORE_ARGS=<arg|arg>] [-DFIFO=<name>] ["-DEXPECTED_ERROR=<line>"]
#         -P run_cli_case.cmake
# The tool's arguments are ARG, then NAME or FIFO, then MORE_ARGS. INPUT is copied to WORK_DIR/NAME
# and the tool gets NAME, relative to WORK_DIR (so that a path means the same under Wine). Afterwards the copy must equal EXPECTED_FILE, or INPUT if none is given.
# MORE_ARGS are literal arguments after that one. FIFO makes a named pipe WORK_DIR/FIFO and passes
# its name; the run must end within 30 s. Output lines are compared without their line ending,
# "\n" or "\r\n"; an EXPECTED_OUTPUT of "-" is no output at all. EXPECTED_ERROR, when given, is
# standard error's first line.
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")  # a command and its arguments
file(MAKE_DIRECTORY "${WORK_DIR}")
set(args "")
if(DEFINED ARG)
    set(args "${ARG}")
endif()
if(DEFINED INPUT)
    file(REMOVE "${WORK_DIR}/${NAME}")
    get_filename_component(folder "${WORK_DIR}/${NAME}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(COPY_FILE "${INPUT}" "${WORK_DIR}/${NAME}")
    list(APPEND args "${NAME}")
elseif(DEFINED FIFO)
    file(REMOVE "${WORK_DIR}/${FIFO}")
    execute_process(COMMAND mkfifo "${WORK_DIR}/${FIFO}" RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "mkfifo failed")
    endif()
    list(APPEND args "${FIFO}")
endif()
if(DEFINED MORE_ARGS)
    string(REPLACE "|" ";" more "${MORE_ARGS}")
    list(APPEND args ${more})
endif()

execute_process(COMMAND ${EMULATOR} "${TOOL}" ${args}
    WORKING_DIRECTORY "${WORK_DIR}"
    TIMEOUT 30
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)
string(REPLACE "\r\n" "\n" output "${output}")
string(REPLACE "\r\n" "\n" errors "${errors}")
string(REPLACE "|" "\n" expected "${EXPECTED_OUTPUT}\n")
if(EXPECTED_OUTPUT STREQUAL "-")
    set(expected "")
endif()
if(DEFINED EXPECTED_ERROR)
    string(FIND "${errors}" "\n" first_end)
    string(SUBSTRING "${errors}" 0 ${first_end} first_error)
    if(NOT first_error STREQUAL EXPECTED_ERROR)
        message(FATAL_ERROR "standard error:\n${errors}\nexpected first:\n${EXPECTED_ERROR}")
    endif()
endif()

if(NOT status STREQUAL EXPECTED_STATUS)
    message(FATAL_ERROR "exit status ${status}, expected ${EXPECTED_STATUS}\noutput:\n${output}")
endif()
if(NOT output STREQUAL expected)
    message(FATAL_ERROR "output:\n${output}\nexpected:\n${expected}")
endif()
if(DEFINED INPUT)
    if(NOT DEFINED EXPECTED_FILE)
        set(EXPECTED_FILE "${INPUT}")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK_DIR}/${NAME}" "${EXPECTED_FILE}"
        RESULT_VARIABLE differs)
    if(differs)
        message(FATAL_ERROR "${NAME} is not byte for byte ${EXPECTED_FILE}")
    endif()
endif()
