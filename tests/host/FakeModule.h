// A tiny interface module for testing the host driver without the real one.
// It registers trivial entries that record what the host passed them and
// answer what the test asks for. Tests reach its state through the exported
// FakeModuleState (found with the driver's Library() handle).
#pragma once

#include <cstdint>

#include "halcon/HalconTypes.h"

constexpr int kFakeMaxValues = 16;
constexpr int kFakeTextSize = 2048;

struct FakeModuleState {
  // ------------------------------------------------ what the test sets
  Herror init_status;          // FGInit's answer (2 when left 0)
  bool refuse_open_request;    // the open request hands out no cell
  Herror open_status;          // open's answer (2 when left 0)
  Herror close_status;         // close's answer (2 when left 0)
  bool leave_reserved1_empty;  // FGInit leaves Reserved1 null
  int32_t grab_images;         // images the grab makes (1 or 3)
  int32_t grab_kind;           // BYTE_IMAGE or UINT2_IMAGE
  int32_t grab_width, grab_height;
  Herror grab_status;       // grab's answer after making its images (2 when left 0)
  int32_t info_num_values;  // values the information entry allocates (0: none)
  int32_t get_num_values;   // count the get-parameter entry answers
  // ------------------------------------------------ what the module saw
  AcqClass class_at_init;  // the class record as FGInit found it
  Hproc_handle init_proc;
  AcqInstance *requested;     // record passed to the open request
  AcqInstance *opened;        // record passed to open
  AcqInstance *cell_at_open;  // the open request's cell when open ran
  AcqClass *fgclass_at_open;
  AcqOpenParams params_at_open;
  int32_t num_generic_at_open;
  Hcpar generic_at_open[kFakeMaxValues];
  char generic_texts_at_open[kFakeMaxValues][64];
  int32_t open_calls, close_calls, grab_calls;
  AcqInstance *closed;
  char last_param_name[kFakeTextSize];
  Hcpar last_param_value;
  char last_param_text[kFakeTextSize];
  char generic_text_at_set[64];  // text of generic value 2, read at the set call
  bool get_values_were_zero;     // the get entry's 8 records and count were zero
  int32_t info_query;
  Hcpar *info_values;
  double last_delay;
};

extern "C" FakeModuleState *FakeModuleStateGet(void);
using FakeModuleStateGetFn = FakeModuleState *(*)(void);

// The fake's defaults block values.
constexpr int32_t kFakeDefaultWidth = 640;
constexpr int32_t kFakeDefaultHeight = 480;
constexpr float kFakeDefaultGain = 1.5f;
