// The session of the viewer for HALCON's Python binding (the halcon module):
// operators as snake_case functions whose outputs are returned,
//   acq_handle = ha.open_framegrabber('Talbrix', 1, 1, ...)
//   ha.set_framegrabber_param(acq_handle, 'shutter', 5000)
//   image = ha.grab_image(acq_handle)
// then the close. Values are Python literals (see CodeLiteral.h).
#pragma once

#include <string>

#include "tbacq/view/SessionCode.h"

namespace tbacq {

// Throws NotUtf8Error for a text that is not UTF-8.
std::string PythonCode(const SessionRecord &record);

}  // namespace tbacq
