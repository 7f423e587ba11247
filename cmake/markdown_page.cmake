# Writes a Markdown document as a page of HTML that a browser opens from the disk, its body made
# by cmark and its links to other Markdown documents of the package turned into links to their HTML.
#   cmake -DCMARK=<cmark> -DIN=<file.md> -DOUT=<file.html> -DTITLE=<title> -P markdown_page.cmake
execute_process(COMMAND ${CMARK} ${IN} OUTPUT_VARIABLE body RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "cmark failed on ${IN}")
endif()
string(REPLACE "href=\"../README.md\"" "href=\"README.md\"" body "${body}")
string(REPLACE "href=\"../CHANGELOG.md\"" "href=\"CHANGELOG.html\"" body "${body}")
string(REPLACE "href=\"doc/guide.md\"" "href=\"guide.html\"" body "${body}")
file(WRITE ${OUT} "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>${TITLE}</title>\n"
    "<style>body { max-width: 48rem; margin: 1rem auto; padding: 0 1rem; font-family: sans-serif; line-height: 1.5; }"
    " pre, code { background: #f4f4f4; } pre { padding: 0.5rem; overflow-x: auto; } table { border-collapse: collapse; }"
    " td, th { border: 1px solid #ccc; padding: 0.2rem 0.4rem; vertical-align: top; } img { max-width: 100%; }</style>\n"
    "</head>\n<body>\n${body}</body>\n</html>\n")
