# Runs TOOL with ARGS (a list) and checks its standard output (lines joined by newlines, the last
# one ending in a newline too) and its exit status. Usage:
#   cmake -DTOOL=... -DEXPECTED_STATUS=1 "-DEXPECTED_OUTPUT=line;line" "-DARGS=a;b" -P run_cli_case.cmake
execute_process(COMMAND ${TOOL} ${ARGS}
    OUTPUT_VARIABLE output
    RESULT_VARIABLE status)
string(REPLACE "\r\n" "\n" output "${output}")
list(JOIN EXPECTED_OUTPUT "\n" expected)
set(expected "${expected}\n")
if(NOT status STREQUAL EXPECTED_STATUS)
    message(FATAL_ERROR "exit status ${status}, expected ${EXPECTED_STATUS}\noutput:\n${output}")
endif()
if(NOT output STREQUAL expected)
    message(FATAL_ERROR "output:\n${output}\nexpected:\n${expected}")
endif()
