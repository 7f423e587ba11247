# The project's warning set. Warnings become errors with -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
# (CMake 3.24+) or CXXFLAGS=-Werror, as CI does.
function(kestrune_warnings target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4)
    else()
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion)
    endif()
endfunction()
