// Status codes the module answers the host with, and their meaning in words
// (for the tool's messages and the tests). Header-only so tools can share it.
#pragma once

#include "halcon/HalconTypes.h"

namespace tb {

constexpr Herror kOk = H_MSG_TRUE;
constexpr Herror kErrNoCameraHandle = 4;        // grab without a camera
constexpr Herror kErrRefused = 5;               // registration refused; more than 16 bits per channel
constexpr Herror kErrNoDevice = 5302;           // no camera, device not found, initialisation failed
constexpr Herror kErrNotStarted = 5304;         // asynchronous grab before grab start
constexpr Herror kErrImagePart = 5308;          // image part outside the sensor
constexpr Herror kErrDeviceBusy = 5319;         // device already open in another handle
constexpr Herror kErrUnknownParam = 5321;       // unknown parameter
constexpr Herror kErrGrabTimeout = 5322;        // no frame within the grab timeout
constexpr Herror kErrWrongType = 5325;          // wrong value type
constexpr Herror kErrValueNotSupported = 5326;  // value not supported
constexpr Herror kErrNotOffered = 5327;         // operation not offered
constexpr Herror kErrOutOfMemory = 6001;        // not enough memory (host code)

struct ErrorMeaning {
  Herror code;
  const char *meaning;
};

inline constexpr ErrorMeaning kErrorMeanings[] = {
    {kOk, "success"},
    {kErrNoCameraHandle, "no camera is open on this handle"},
    {kErrRefused, "refused (interface not ready, or more than 16 bits per channel)"},
    {kErrNoDevice, "camera not found or not initialised"},
    {kErrNotStarted, "asynchronous grab before grab start"},
    {kErrImagePart, "image part outside the sensor"},
    {kErrDeviceBusy, "device already open in another handle"},
    {kErrUnknownParam, "unknown parameter"},
    {kErrGrabTimeout, "grab timeout: no frame within the grab timeout"},
    {kErrWrongType, "wrong value type"},
    {kErrValueNotSupported, "value not supported"},
    {kErrNotOffered, "operation not offered by this interface"},
    {kErrOutOfMemory, "not enough memory"},
};

inline const char *DescribeError(Herror code) {
  for (const ErrorMeaning &entry : kErrorMeanings)
    if (entry.code == code) return entry.meaning;
  return "host error";
}

}  // namespace tb
