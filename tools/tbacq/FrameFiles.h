// Writing grabbed frames as PNG files into an output folder: 8-bit gray,
// 16-bit gray, or RGB merged from the red, green and blue planes. Every file is
// written under a temporary name and renamed when complete, so a folder never
// holds a half-written frame.
#pragma once

#include <string>
#include <vector>

#include "HalconStandin.h"
#include "tbacq/PngWriter.h"

namespace tbacq {

// The images of one grab as a PNG picture; throws ToolError for a set of
// images that is not one gray or three 8-bit planes of one size.
PngImage FrameToPng(const std::vector<halcon::Image> &images);

// Creates the folder when missing and proves it writable by creating and
// removing a file in it; throws ToolError("output folder ...") otherwise.
void PrepareOutputFolder(const std::string &folder);

// Writes `bytes` to `path` through a temporary file in the same folder and a
// rename; throws ToolError and leaves nothing behind on failure.
void WriteFileAtomically(const std::string &path, const std::vector<uint8_t> &bytes);

// "frame-000001.png"
std::string FrameFileName(uint64_t number);

}  // namespace tbacq
