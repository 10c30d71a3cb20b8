// The session of the viewer as code to keep: the HDevelop lines that open the
// camera with the values in use and repeat every change that the camera took,
// in order, and the same session as a tbacq script. Each change holds the
// value the camera reported after it (cameras clamp and align values), so
// that running the code gives the camera the state the view left it in.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "HalconStandin.h"
#include "tbacq/Values.h"
#include "tbacq/view/LiveCamera.h"

namespace tbacq {

struct SessionRecord {
  OpenedCamera camera;
  // Successful sets, in order: the name and the value read back after the
  // set (the value sent where none could be read back).
  std::vector<std::pair<std::string, halcon::Value>> changes;
};

// "open_framegrabber ('Talbrix', ...)" then one set_framegrabber_param line a change.
std::string HDevelopCode(const SessionRecord &record);
// "open key=value ..." then one "set NAME VALUE" line a change, and "close".
std::string TbacqScript(const SessionRecord &record);

// A text as an HDevelop string literal: 'it\'s'.
std::string HDevelopString(const std::string &text);
// A number as code: a real with 17 significant digits, so that it reads back
// as the same double, and with a point or an exponent, so that it reads back
// as a real; an integer as it is.
std::string CodeNumber(const halcon::Value &value);
// Neither generator writes a text with a control character (HasControlCharacter
// of Values.h): no line of code can hold it as it is. Such a line is left out,
// with a comment that says so.

}  // namespace tbacq
