# Writes OUT, a C++ source that holds the page's files of the folder WEB (the
# list in WebAssetList.cmake) as byte arrays, each served by the viewer at its
# path. Run with: cmake -DWEB=... -DOUT=... -P EmbedWebAssets.cmake
include(${CMAKE_CURRENT_LIST_DIR}/WebAssetList.cmake)
set(arrays "")
set(table "")
set(index 0)
foreach(asset IN LISTS TBACQ_WEB_ASSETS)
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
