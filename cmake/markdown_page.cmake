# Writes a Markdown document as a page of HTML that a browser opens from the disk, its body made
# by cmark and its links to other Markdown documents of the package turned into links to their HTML.
#   cmake -DCMARK=<cmark> -DIN=<file.md> -DOUT=<file.html> -DTITLE=<title> -P markdown_page.cmake
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND ${CMARK} ${IN} OUTPUT_VARIABLE body RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "cmark failed on ${IN}")
endif()
string(REPLACE "href=\"CHANGELOG.md" "href=\"CHANGELOG.html" body "${body}")
string(REPLACE "href=\"guide.md" "href=\"guide.html" body "${body}")
# Each heading gets the id its in-page links name, as GitHub makes it: lower case, spaces as
# hyphens, punctuation left out, and -1, -2 after a heading met before.
set(page "")
set(slugs "")
while(TRUE)
    string(REGEX MATCH "<h([1-6])>([^<]*)</h[1-6]>" heading "${body}")
    if(NOT heading)
        break()
    endif()
    set(level ${CMAKE_MATCH_1})
    set(words "${CMAKE_MATCH_2}")
    string(TOLOWER "${words}" slug)
    string(REGEX REPLACE "&[a-z0-9#]+;" "" slug "${slug}")
    string(REGEX REPLACE "[^a-z0-9 _-]" "" slug "${slug}")
    string(REPLACE " " "-" slug "${slug}")
    list(FIND slugs "${slug}" seen)
    set(id "${slug}")
    set(count 0)
    while(NOT seen EQUAL -1)
        math(EXPR count "${count} + 1")
        set(id "${slug}-${count}")
        list(FIND slugs "${id}" seen)
    endwhile()
    list(APPEND slugs "${id}")
    string(FIND "${body}" "${heading}" at)
    string(LENGTH "${heading}" length)
    string(SUBSTRING "${body}" 0 ${at} before)
    math(EXPR after "${at} + ${length}")
    string(SUBSTRING "${body}" ${after} -1 body)
    string(APPEND page "${before}<h${level} id=\"${id}\">${words}</h${level}>")
endwhile()
string(APPEND page "${body}")
set(body "${page}")
file(WRITE ${OUT} "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>${TITLE}</title>\n"
    "<style>body { max-width: 48rem; margin: 1rem auto; padding: 0 1rem; font-family: sans-serif; line-height: 1.5; }"
    " pre, code { background: #f4f4f4; } pre { padding: 0.5rem; overflow-x: auto; } table { border-collapse: collapse; }"
    " td, th { border: 1px solid #ccc; padding: 0.2rem 0.4rem; vertical-align: top; } img { max-width: 100%; }</style>\n"
    "</head>\n<body>\n${body}</body>\n</html>\n")
