// The colour channels of the camera's gain, in the order the SDK's gain
// operations take them.
#pragma once

namespace tb::params {

enum Channel { kRed, kGreen, kBlue };

}  // namespace tb::params
