// The grab entry: the next camera frame as one gray host image or three colour
// planes.
//
// Path of a frame: the SDK hands out its raw buffer, processes it straight into
// the board's 16-byte-aligned frame buffer and gets the raw buffer back before
// any host work starts; each host plane is then written by one copy from that
// buffer. Nothing is allocated here but the host images.
#include <cstddef>
#include <cstdint>

#include "acquisition/ExtractChannels.h"
#include "acquisition/kernels/Kernels.h"
#include "device/FrameBufferSize.h"
#include "halcon/HostErrors.h"
#include "host/Entries.h"
#include "host/HostCall.h"
#include "params/ColorSpaces.h"
#include "platform/System.h"
#include "sdk/SdkEntryTable.h"
#include "state/InstanceData.h"

namespace {

using tb::sdk::g_Sdk;

// Pause after switching a free-running camera to software trigger, so that
// it has settled into the new mode before it is triggered.
constexpr uint32_t kTriggerSettleMs = 50;

// Alignment of the processed frame within the frame buffer.
constexpr uintptr_t kProcessedAlignment = 16;

constexpr int32_t kMaxByteImageBits = tb::params::kMaxByteBitsPerChannel;
constexpr int32_t kMaxUint2ImageBits = 16;
constexpr uint8_t kUint2BitCount = 16;

namespace traced = tb::host::traced;
using tb::host::CheckedCall;
using tb::host::TracedCall;

uint8_t *AlignProcessed(uint8_t *buffer) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(buffer);
  return reinterpret_cast<uint8_t *>((address + kProcessedAlignment - 1) & ~(kProcessedAlignment - 1));
}

// Bytes the board's frame buffer holds from pRGBuffer on: the buffer open
// allocated for the sensor's largest frame (FrameBufferBytes), less the bytes
// skipped to align it. 0 when the handle has no buffer.
size_t ProcessedCapacity(const InstanceData &inst, const uint8_t *buffer, const uint8_t *pRGBuffer) {
  if (!buffer) return 0;
  const TbCapability &cap = inst.tCapability;
  const size_t width = cap.iMaxWidth > 0 ? static_cast<size_t>(cap.iMaxWidth) : 0;
  const size_t height = cap.iMaxHeight > 0 ? static_cast<size_t>(cap.iMaxHeight) : 0;
  return static_cast<size_t>(tb::device::FrameBufferBytes(width, height)) - static_cast<size_t>(pRGBuffer - buffer);
}

// Bytes per pixel of the processed frame this handle reads back.
size_t ProcessedBytesPerPixel(const AcqInstance &fginst) {
  return tb::params::ProcessedBytesPerPixel(fginst.num_channels, fginst.open.bits_per_channel);
}

// A frame head the grab may act on: a size that is not negative and whose
// processed frame fits the board's buffer.
bool FrameFits(const TbFrameHead &head, size_t bytes_per_pixel, size_t capacity) {
  if (head.iWidth < 0 || head.iHeight < 0) return false;
  const uint64_t bytes = static_cast<uint64_t>(head.iWidth) * static_cast<uint64_t>(head.iHeight) * bytes_per_pixel;
  return bytes <= capacity;
}

// Trigger handling before the frame is taken. An asynchronous grab returns a
// software-triggered camera to continuous acquisition; a synchronous grab puts
// a free-running camera into software trigger and fires exactly one frame.
// A camera on hardware trigger is left alone by both.
void PrepareTrigger(TbCameraHandle camera, bool asynchronous) {
  int32_t mode = kTbTriggerContinuous;
  g_Sdk.CameraGetTriggerMode(camera, &mode);
  if (asynchronous) {
    if (mode == kTbTriggerSoftware) g_Sdk.CameraSetTriggerMode(camera, kTbTriggerContinuous);
    return;
  }
  if (mode == kTbTriggerContinuous && g_Sdk.CameraSetTriggerMode(camera, kTbTriggerSoftware) == kTbOk) {
    mode = kTbTriggerSoftware;
    tb::platform::SleepMilliseconds(kTriggerSettleMs);
  }
  if (mode == kTbTriggerSoftware) {
    g_Sdk.CameraClearBuffer(camera);
    g_Sdk.CameraSoftTrigger(camera);
  }
}

// Step 1: the next frame, processed into the board's buffer. On success
// `*frame` is the processed frame and `*head` its head, whose size fits the
// buffer; the SDK's raw buffer has gone back in every case.
Herror TakeFrame(AcqInstance *fginst, InstanceData *inst, TbFrameHead *head, uint8_t **frame) {
  const TbCameraHandle camera = inst->hCamera;
  PrepareTrigger(camera, fginst->async_grab);

  uint8_t *raw = nullptr;
  if (g_Sdk.CameraGetImageBuffer(camera, head, &raw, static_cast<uint32_t>(inst->llGrabTimeout)) != kTbOk)
    return tb::kErrGrabTimeout;

  // A head with a negative size, or one whose frame would not fit the buffer
  // open allocated, is never processed or copied: the raw buffer goes back
  // and the grab reports that no valid frame arrived.
  uint8_t *buffer = inst->board ? inst->board->BoardFrameBuffer[0] : nullptr;
  uint8_t *pRGBuffer = buffer ? AlignProcessed(buffer) : nullptr;
  if (!buffer || !FrameFits(*head, ProcessedBytesPerPixel(*fginst), ProcessedCapacity(*inst, buffer, pRGBuffer))) {
    g_Sdk.CameraReleaseImageBuffer(camera, raw);
    return tb::kErrGrabTimeout;
  }

  g_Sdk.CameraImageProcess(camera, raw, pRGBuffer, head);
  g_Sdk.CameraReleaseImageBuffer(camera, raw);
  g_Sdk.CameraImageOverlay(camera, pRGBuffer, head);

  // Processing may report the size of what it delivered; the head's size is
  // the frame's, checked once more before anything is copied from it.
  if (!FrameFits(*head, ProcessedBytesPerPixel(*fginst), ProcessedCapacity(*inst, buffer, pRGBuffer)))
    return tb::kErrGrabTimeout;
  *frame = pRGBuffer;
  return tb::kOk;
}

// Step 2: the host images, made with host variable 64 off. The variable makes
// HNewImage clear the pixels it allocates; every pixel is written in step 3,
// so it is off while the images are made and holds its earlier value again
// afterwards, whether the images were made or not.
Herror MakeImages(Hproc_handle proc_id, AcqInstance *fginst, AcqImage *image, int32_t *num_image, int32_t width,
                  int32_t height, bool *byte_image) {
  int32_t save = 0;
  Herror err = CheckedCall(traced::kReadVar64, [&] {
    return HAccessGlVar(proc_id, kGlVarInitNewImage, kGlVarModeGet, &save, 0.0, nullptr, nullptr, 0);
  });
  if (tb::host::IsHostError(err)) return err;
  err = CheckedCall(traced::kClearVar64, [&] {
    return HAccessGlVar(proc_id, kGlVarInitNewImage, kGlVarModeSet, nullptr, 0.0, nullptr, nullptr, 0);
  });
  if (tb::host::IsHostError(err)) return err;
  auto restore = [&](const TracedCall &call) -> Herror {
    return CheckedCall(call, [&] {
      return HAccessGlVar(proc_id, kGlVarInitNewImage, kGlVarModeSet, nullptr, static_cast<double>(save), nullptr,
                          nullptr, 0);
    });
  };

  // A count that names colour another way is stored back as the count delivered.
  const int32_t count = tb::params::DeliveredChannels(fginst->num_channels);
  if (count != fginst->num_channels) fginst->num_channels = count;
  *num_image = count;

  const int32_t bits = fginst->open.bits_per_channel;
  if (bits > kMaxUint2ImageBits) {
    const Herror restored = restore(traced::kRestoreVar64TooManyBits);
    return tb::host::IsHostError(restored) ? restored : tb::kErrRefused;
  }
  *byte_image = bits <= kMaxByteImageBits;
  const int32_t type = *byte_image ? BYTE_IMAGE : UINT2_IMAGE;

  for (int32_t i = 0; i < count; ++i) {
    const Herror made = HNewImage(proc_id, &image[i], type, width, height);
    if (tb::host::Failed(made)) {
      const Herror restored =
          restore(*byte_image ? traced::kRestoreVar64AfterByteImageFailed : traced::kRestoreVar64AfterUint2ImageFailed);
      return tb::host::IsHostError(restored) ? restored : made;
    }
  }
  return restore(traced::kRestoreVar64);
}

// Step 3: the images filled from the processed frame, one copy per plane.
Herror FillImages(AcqInstance *fginst, const uint8_t *pRGBuffer, AcqImage *image, int32_t count, bool byte_image,
                  int32_t width, int32_t height) {
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (count == 1) {
    if (byte_image) {
      // Read once, written once.
      tb::kernels::CopyGray8Clamp254(pRGBuffer, image[0].pixel.b, pixels, tb::kernels::ChooseStoreKind(2 * pixels));
    } else {
      tb::kernels::CopyBytes(pRGBuffer, image[0].pixel.b, 2 * pixels, tb::kernels::ChooseStoreKind(4 * pixels));
      image[0].pixel.u.num_bits = kUint2BitCount;
    }
  } else if (count == tb::params::kBgr24Rule.channels) {
    return CheckedCall(traced::kExtractChannels, [&] {
      return ExtractChannelsFromRGB24(fginst, pRGBuffer, image[0].pixel.b, image[1].pixel.b, image[2].pixel.b);
    });
  }
  return tb::kOk;
}

}  // namespace

// The grab: take the frame, make the images with host variable 64 off, fill
// them. All sizes after the frame is taken are the frame's, which the host
// record's image width and height then hold.
Herror FGGrab(Hproc_handle proc_id, AcqInstance *fginst, AcqImage *image, int32_t *num_image) noexcept {
  InstanceData *inst = fginst ? fginst->currInst : nullptr;
  if (!inst || !HasCamera(*inst)) return tb::kErrNoCameraHandle;

  TbFrameHead head{};
  uint8_t *frame = nullptr;
  Herror err = TakeFrame(fginst, inst, &head, &frame);
  if (tb::host::Failed(err)) return err;
  fginst->open.image_width = head.iWidth;
  fginst->open.image_height = head.iHeight;

  bool byte_image = true;
  err = MakeImages(proc_id, fginst, image, num_image, head.iWidth, head.iHeight, &byte_image);
  if (tb::host::IsHostError(err)) return err;

  err = FillImages(fginst, frame, image, *num_image, byte_image, head.iWidth, head.iHeight);
  if (tb::host::IsHostError(err)) return err;

  fginst->async_grab = false;
  return tb::kOk;
}
