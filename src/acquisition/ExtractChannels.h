// Conversion of a processed colour frame into the three host planes.
#pragma once

#include <cstdint>

#include "halcon/HalconTypes.h"

// Splits the BGR24 frame at pRGBuffer (the host record's image width x image
// height pixels, rows packed) into the red, green and blue planes, reversing
// the row order: source row r becomes plane row height - 1 - r. The loop order
// follows the host's cache figure (HGVGet_CPUCache(1) above 8: one pass, else
// one pass per plane); both give the same planes. Returns kOk; a width or height
// of 0 or less writes nothing.
Herror ExtractChannelsFromRGB24(const AcqInstance *fginst, const uint8_t *pRGBuffer, uint8_t *red, uint8_t *green,
                                uint8_t *blue) noexcept;
