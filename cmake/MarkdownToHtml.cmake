cmake_minimum_required(VERSION 3.25)
# One Markdown document as a stand-alone HTML page (cmark-gfm, with tables).
# Links to the other shipped documents point at their HTML pages.
# Usage: cmake -DCMARK=cmark-gfm -DSOURCE=doc.md -DOUTPUT=doc.html -P MarkdownToHtml.cmake

execute_process(COMMAND ${CMARK} -e table -e autolink --unsafe ${SOURCE}
                OUTPUT_VARIABLE body RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmark-gfm failed on ${SOURCE}")
endif()
string(REGEX REPLACE "href=\"(halcon-interface|parameters|registry)\\.md" "href=\"\\1.html" body "${body}")
file(STRINGS ${SOURCE} first_line LIMIT_COUNT 1)
string(REGEX REPLACE "^#+ *" "" title "${first_line}")
file(WRITE ${OUTPUT} "<!DOCTYPE html>
<html lang=\"en\">
<head>
<meta charset=\"utf-8\">
<title>${title}</title>
<style>
body { font-family: sans-serif; max-width: 60em; margin: 2em auto; padding: 0 1em; line-height: 1.4; }
table { border-collapse: collapse; } th, td { border: 1px solid #999; padding: 0.2em 0.5em; vertical-align: top; }
code, pre { background: #f4f4f4; } pre { padding: 0.5em; overflow-x: auto; }
</style>
</head>
<body>
${body}</body>
</html>
")
