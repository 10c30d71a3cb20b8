#include "tbacq/view/OpenCall.h"

#include <cstring>

#include "tbacq/OpenOptions.h"

namespace tbacq {
namespace {

CodeArgument One(halcon::Value value) {
  return {{std::move(value)}, false};
}

CodeArgument Text(const char *field, size_t size) {
  return One(halcon::Value::Str(std::string(field, strnlen(field, size))));
}

}  // namespace

std::vector<CodeArgument> OpenFramegrabberArguments(const OpenedCamera &camera) {
  const AcqOpenParams &open = camera.open;
  return {One(halcon::Value::Str("Talbrix")),
          One(halcon::Value::Int(open.horizontal_resolution)),
          One(halcon::Value::Int(open.vertical_resolution)),
          One(halcon::Value::Int(open.image_width)),
          One(halcon::Value::Int(open.image_height)),
          One(halcon::Value::Int(open.start_row)),
          One(halcon::Value::Int(open.start_col)),
          One(halcon::Value::Str("default")),
          One(halcon::Value::Int(open.bits_per_channel)),
          Text(open.color_space, sizeof open.color_space),
          NoGenericGiven(camera.generic) ? One(halcon::Value::Int(-1)) : CodeArgument{camera.generic, true},
          One(halcon::Value::Str(open.external_trigger ? "true" : "false")),
          Text(open.camera_type, sizeof open.camera_type),
          Text(open.device, sizeof open.device),
          One(halcon::Value::Int(open.port)),
          One(halcon::Value::Int(open.line_in))};
}

}  // namespace tbacq
