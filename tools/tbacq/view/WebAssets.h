// The page's files, embedded into the tool at build time (no file is read at
// run time and nothing is loaded from another host).
#pragma once

#include <cstddef>
#include <string>

namespace tbacq {

struct WebAsset {
  const char *path;          // "/", "/app.js", "/style.css"
  const char *content_type;  // with its charset
  const unsigned char *data;
  size_t size;
};

// The asset served at `path`, or null.
const WebAsset *FindWebAsset(const std::string &path);

}  // namespace tbacq
