// The fake interface module (see FakeModule.h).
#include "FakeModule.h"

#include <cstring>

#include "halcon/HalconServices.h"

#if defined(_WIN32)
// Implements an acquisition interface whose entries record their arguments in one static state
// block and answer with what was set there. FGInit copies the incoming class record, keeps a
// pointer to it and fills in the entries and defaults; it must run before OpenRequest and Open,
// which reach the cell table through that pointer. OpenRequest hands out a cell, Open notes
// whether the host has filled it, and both grabs share one image maker. The block is reached
// through the exported FakeModuleStateGet and is expected to be zeroed before use, since zero
// stands for the default answers.
#define FAKE_EXPORT extern "C" __declspec(dllexport)
#else
// extern "C" keeps the plain names that a symbol lookup asks for, and default visibility keeps
// them exported even when the build hides symbols.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

FakeModuleState g_State;
// Null until FGInit accepts; the record belongs to the host.
AcqClass *g_Class = nullptr;
AcqInstance *g_Slot = nullptr;  // the one slot the fake hands out
const char kInfoText[] = "fake information";
// Static storage, because Info puts this pointer into values that are read after it returns.
char kInfoName[] = "fake";

// Turns the zeroed state into success, while a code such as 5302 passes unchanged. A test
// therefore cannot make an entry answer 0.
Herror OrOk(Herror status) {
  return status != 0 ? status : H_MSG_TRUE;
}

// Returns the address of a cell, not its content, so that the host can store the record there.
// Null means refusal.
AcqInstance **OpenRequest(Hproc_handle, AcqInstance *inst) {
  g_State.requested = inst;
  if (g_State.refuse_open_request) return nullptr;
  return &g_Class->instance[7];  // a slot other than 0, so the test sees which
}

Herror Open(Hproc_handle, AcqInstance *inst) {
  ++g_State.open_calls;
  g_State.opened = inst;
  // Read at this moment on purpose: it equals inst only if the host stored the record before
  // calling Open.
  g_State.cell_at_open = g_Class->instance[7];
  g_State.fgclass_at_open = inst->fgclass;
  g_State.params_at_open = inst->open;
  g_State.num_generic_at_open = inst->num_generic;
  // At most 16 entries are kept, while the recorded count stays the full one.
  for (int32_t i = 0; i < inst->num_generic && i < kFakeMaxValues; ++i) {
    g_State.generic_at_open[i] = inst->generic[i];
    // Copies at most 63 characters, so the 64th byte stays 0 from the initial clearing and ends
    // the string.
    if (inst->generic[i].type == STRING_PAR) std::strncpy(g_State.generic_texts_at_open[i], inst->generic[i].par.s, 63);
  }
  g_Slot = inst;
  return OrOk(g_State.open_status);
}

Herror Close(Hproc_handle, AcqInstance *inst) {
  ++g_State.close_calls;
  g_State.closed = inst;
  return OrOk(g_State.close_status);
}

Herror MakeImages(Hproc_handle proc, AcqImage *image, int32_t *num_image) {
  ++g_State.grab_calls;
  *num_image = g_State.grab_images;
  for (int32_t i = 0; i < g_State.grab_images; ++i) {
    const Herror made = HNewImage(proc, &image[i], g_State.grab_kind, g_State.grab_width, g_State.grab_height);
    // Leaves early with the announced count still at grab_images, so the caller sees more images
    // announced than made.
    if (made != H_MSG_TRUE) return made;
    const size_t bytes = size_t(g_State.grab_width) * g_State.grab_height * (g_State.grab_kind == UINT2_IMAGE ? 2 : 1);
    // Every image gets its own run of bytes: image 1 starts at 100, image 2 at 200. Values past
    // 255 wrap.
    for (size_t b = 0; b < bytes; ++b) image[i].pixel.b[b] = static_cast<uint8_t>(i * 100 + b);
  }
  // Applied after the images exist, which lets a test have a grab that fails and still leaves
  // images behind.
  return OrOk(g_State.grab_status);
}

Herror Grab(Hproc_handle proc, AcqInstance *, AcqImage *image, int32_t *num_image) {
  return MakeImages(proc, image, num_image);
}

Herror GrabAsync(Hproc_handle proc, AcqInstance *, double delay, AcqImage *image, int32_t *num_image) {
  g_State.last_delay = delay;
  return MakeImages(proc, image, num_image);
}

Herror GrabStart(Hproc_handle, AcqInstance *, double delay) {
  g_State.last_delay = delay;
  return H_MSG_TRUE;
}

Herror Info(Hproc_handle proc, int32_t query, char **info, Hcpar **values, int32_t *num_values) {
  g_State.info_query = query;
  *info = const_cast<char *>(kInfoText);
  *values = nullptr;
  *num_values = 0;
  if (g_State.info_num_values > 0) {
    void *block = nullptr;
    // Taken from the host's allocator because the host frees the array. The outputs were set to
    // null and 0 beforehand, so a failed allocation leaves nothing to free.
    const Herror status = HXAlloc(proc, sizeof(Hcpar) * size_t(g_State.info_num_values), &block);
    if (status != H_MSG_TRUE) return status;
    Hcpar *list = static_cast<Hcpar *>(block);
    for (int32_t i = 0; i < g_State.info_num_values; ++i) {
      if (i % 2 == 0) {
        list[i].par.l = 10 * i;
        list[i].type = LONG_PAR;
      } else {
        list[i].par.s = kInfoName;
        list[i].type = STRING_PAR;
      }
    }
    *values = list;
    *num_values = g_State.info_num_values;
    // Kept so a test can match it with the address the host frees.
    g_State.info_values = list;
  }
  return H_MSG_TRUE;
}

Herror SetParam(Hproc_handle, AcqInstance *inst, char *name, Hcpar *value, int32_t) {
  std::strncpy(g_State.last_param_name, name, kFakeTextSize - 1);
  g_State.last_param_value = *value;
  // The record copy above holds only a pointer for strings, so the text is saved separately.
  if (value->type == STRING_PAR) std::strncpy(g_State.last_param_text, value->par.s, kFakeTextSize - 1);
  // The generic list must still be the host's live storage.
  if (inst->num_generic > 2 && inst->generic[2].type == STRING_PAR)
    std::strncpy(g_State.generic_text_at_set, inst->generic[2].par.s, 63);
  return H_MSG_TRUE;
}

Herror GetParam(Hproc_handle, AcqInstance *, char *, Hcpar *values, int32_t *num_values) {
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(values);
  // Count and buffer are examined before anything is written. The caller must supply room for 8
  // records.
  bool zero = *num_values == 0;
  for (size_t i = 0; i < 8 * sizeof(Hcpar); ++i) zero = zero && bytes[i] == 0;
  g_State.get_values_were_zero = zero;
  // Writes no more than 8 records, yet the count reported below is the unclamped one: 50 fills 8
  // and reports 50. A negative count skips the loop.
  const int32_t filled = g_State.get_num_values < 8 ? g_State.get_num_values : 8;
  for (int32_t i = 0; i < filled; ++i) {
    values[i].par.l = 1000 + i;
    values[i].type = LONG_PAR;
  }
  *num_values = g_State.get_num_values;
  return H_MSG_TRUE;
}

Herror Reserved(Hproc_handle, AcqInstance *, char *, void *, void *) {
  return H_MSG_TRUE;
}

}  // namespace

FAKE_EXPORT FakeModuleState *FakeModuleStateGet(void) {
  return &g_State;
}

FAKE_EXPORT Herror FGInit(Hproc_handle proc, AcqClass *fgclass) {
  // Must stay first, before any field is assigned. memcpy also preserves padding for a bytewise
  // comparison.
  std::memcpy(static_cast<void *>(&g_State.class_at_init), fgclass, sizeof(AcqClass));
  g_State.init_proc = proc;
  // A refusal leaves after the copy but before anything is registered. Both 0 and H_MSG_TRUE mean
  // acceptance.
  if (g_State.init_status != 0 && g_State.init_status != H_MSG_TRUE) return g_State.init_status;
  g_Class = fgclass;
  fgclass->num_instances = 256;
  fgclass->OpenRequest = OpenRequest;
  fgclass->Open = Open;
  fgclass->Close = Close;
  fgclass->Grab = Grab;
  fgclass->GrabStartAsync = GrabStart;
  fgclass->GrabAsync = GrabAsync;
  fgclass->Info = Info;
  fgclass->SetParam = SetParam;
  fgclass->GetParam = GetParam;
  fgclass->Reserved1 = g_State.leave_reserved1_empty ? nullptr : Reserved;
  fgclass->Reserved2 = reinterpret_cast<FgGetCallbackFn>(Reserved);
  AcqOpenParams &d = fgclass->defaults;
  d.horizontal_resolution = 1;
  d.vertical_resolution = 2;
  d.image_width = kFakeDefaultWidth;
  d.image_height = kFakeDefaultHeight;
  d.start_row = 3;
  d.start_col = 4;
  d.field = 5;
  d.bits_per_channel = 8;
  std::strcpy(d.color_space, "Gray");
  d.gain = kFakeDefaultGain;
  d.external_trigger = 0;
  std::strcpy(d.camera_type, "fake camera");
  // The device field is filled to its last byte with no terminator: the host
  // must copy it bounded.
  std::memset(d.device, 'd', sizeof d.device);
  d.port = 6;
  d.line_in = 7;
  return H_MSG_TRUE;
}
