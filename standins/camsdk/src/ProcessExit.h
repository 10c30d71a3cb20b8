// Whether the process is ending. On Windows the library's static objects are
// destroyed after every other thread of an ending process has been killed,
// possibly while holding a camera's lock: joining producers then would hang,
// so the simulator leaves them to the system. Elsewhere always false.
#pragma once

namespace tbsim {

bool ProcessIsEnding();

}  // namespace tbsim
