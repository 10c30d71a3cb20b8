// The session of the viewer as code to keep: the HDevelop lines that open the
// camera with the values in use and repeat every change that the camera took,
// in order, and the same session as a tbacq script.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "HalconStandin.h"
#include "tbacq/view/LiveCamera.h"

namespace tbacq {

struct SessionRecord {
  OpenedCamera camera;
  std::vector<std::pair<std::string, halcon::Value>> changes;  // successful sets, in order
};

// "open_framegrabber ('Talbrix', ...)" then one set_framegrabber_param line a change.
std::string HDevelopCode(const SessionRecord &record);
// "open key=value ..." then one "set NAME VALUE" line a change, and "close".
std::string TbacqScript(const SessionRecord &record);

// A text as an HDevelop string literal: 'it\'s'.
std::string HDevelopString(const std::string &text);

}  // namespace tbacq
