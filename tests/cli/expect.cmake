# What the command-line scripts that run the tool over a folder check afterwards.

# Fails the case unless the run ended with `expected_status` and printed `expected`.
function(expect_run status output expected_status expected)
    if(NOT status EQUAL expected_status OR NOT output STREQUAL expected)
        message(FATAL_ERROR "exit status ${status}, expected ${expected_status}\noutput:\n${output}\nexpected:\n${expected}")
    endif()
endfunction()

# Fails the case unless each file `names` lists below `folder` is byte for byte its file in `afters`.
function(expect_files folder names afters)
    foreach(name after IN ZIP_LISTS names afters)
        execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${folder}/${name}" "${after}"
            RESULT_VARIABLE differs)
        if(differs)
            message(FATAL_ERROR "${name} is not byte for byte ${after}")
        endif()
    endforeach()
endfunction()
