// Status codes of the simulated SDK (0 is success, as in the maker's SDK).
#pragma once

#include "tbcamsdk/TbSdkTypes.h"

namespace tbsim {

constexpr TbStatus kSimErrFailed = -1;         // generic failure (enumeration fault)
constexpr TbStatus kSimErrParam = -4;          // a null or invalid argument
constexpr TbStatus kSimErrNotSupported = -5;   // the camera cannot do this
constexpr TbStatus kSimErrHandle = -6;         // unknown or closed camera handle
constexpr TbStatus kSimErrNoDevice = -7;       // no such camera
constexpr TbStatus kSimErrNotPlaying = -8;     // a trigger while the stream is paused
constexpr TbStatus kSimErrTimeout = -12;       // no frame within the timeout
constexpr TbStatus kSimErrInitFailed = -13;    // camera initialisation failed
constexpr TbStatus kSimErrBusy = -18;          // camera already open
constexpr TbStatus kSimErrNoBuffer = -20;      // raw buffer not handed out by this camera
constexpr TbStatus kSimErrDisconnected = -37;  // camera disconnected

}  // namespace tbsim
