// Undoing a partly done open.
#pragma once

#include "halcon/HalconTypes.h"
#include "state/InstanceData.h"

// Frees the board this open allocated and its frame buffers, clears the
// slot's board, releases the camera, and returns `error` unchanged. The frees'
// own results are not examined: the open fails with `error` whatever they answer.
Herror ReleaseOpenResources(Hproc_handle proc_id, InstanceData *slot, Herror error) noexcept;
