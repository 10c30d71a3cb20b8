// The arguments of HALCON's open_framegrabber for the camera of a session, in
// the operator's order (Name, HorizontalResolution, ..., Device, Port, LineIn),
// for the code generators of every language.
#pragma once

#include <string>
#include <vector>

#include "HalconStandin.h"
#include "tbacq/view/LiveCamera.h"

namespace tbacq {

// One control argument: a single value, or a tuple of several.
struct CodeArgument {
  std::vector<halcon::Value> values;  // one value unless a tuple
  bool tuple = false;
};

// Name 'Talbrix', the resolutions, sizes and start of the image part, Field
// 'default', bits, colour space, the generic parameters (-1 when none were
// given, else a tuple), external trigger 'true' or 'false', camera type,
// device, port and line in.
std::vector<CodeArgument> OpenFramegrabberArguments(const OpenedCamera &camera);

}  // namespace tbacq
