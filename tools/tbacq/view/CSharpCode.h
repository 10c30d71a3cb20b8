// The session of the viewer for HALCON/.NET in C#: statements for a method
// of a program that uses HalconDotNet, with HOperatorSet's outputs as out
// arguments,
//   HOperatorSet.OpenFramegrabber("Talbrix", 1, 1, ..., out HTuple acqHandle);
//   HOperatorSet.SetFramegrabberParam(acqHandle, "shutter", 5000);
//   HOperatorSet.GrabImage(out HObject image, acqHandle);
// then the close. Values are C# literals (see CodeLiteral.h).
#pragma once

#include <string>

#include "tbacq/view/SessionCode.h"

namespace tbacq {

// Throws NotUtf8Error for a text that is not UTF-8.
std::string CSharpCode(const SessionRecord &record);

}  // namespace tbacq
