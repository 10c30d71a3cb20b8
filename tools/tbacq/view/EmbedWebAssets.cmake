# Writes OUT, a C++ source that holds the page's files (index.html, app.js,
# style.css of the folder WEB) as byte arrays, served by the viewer at /,
# /app.js and /style.css. Run with: cmake -DWEB=... -DOUT=... -P EmbedWebAssets.cmake
set(assets
    "index.html|/|text/html"
    "app.js|/app.js|text/javascript"
    "style.css|/style.css|text/css")
set(arrays "")
set(table "")
set(index 0)
foreach(asset IN LISTS assets)
  string(REPLACE "|" ";" fields "${asset}")
  list(GET fields 0 file)
  list(GET fields 1 path)
  list(GET fields 2 type)
  file(READ "${WEB}/${file}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "const unsigned char kAsset${index}[] = {\n${bytes}0};\n")
  string(APPEND table "    {\"${path}\", \"${type}; charset=utf-8\", kAsset${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUT}.tmp" "// Generated from tools/tbacq/view/web by EmbedWebAssets.cmake; do not edit.
#include <cstring>

#include \"tbacq/view/WebAssets.h\"

namespace tbacq {
namespace {
${arrays}
const WebAsset kAssets[] = {
${table}};
}  // namespace

const WebAsset *FindWebAsset(const std::string &path) {
  for (const WebAsset &asset : kAssets)
    if (path == asset.path) return &asset;
  return nullptr;
}

}  // namespace tbacq
")
# Only a changed source is written, so that an unchanged page rebuilds nothing.
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
