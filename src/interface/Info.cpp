// The information entry: answers about the interface that need no open
// handle. Each answer is a text and, for most queries, a list of values. The
// texts are constant, except the camera list's, which live in the two buffers
// below until the next camera-list query. Value arrays come from the host
// allocator and are handed to the host; their strings point at the module's
// texts and are not copies.

#include <cstdio>
#include <exception>
#include <iterator>
#include <string>

#include "device/DeviceList.h"
#include "halcon/HostErrors.h"
#include "host/Entries.h"
#include "host/HostCall.h"
#include "host/HostText.h"
#include "messages/MessageTable.h"
#include "params/Answer.h"
#include "params/Catalogue.h"
#include "params/ColorSpaces.h"
#include "state/ModuleState.h"

namespace {

using tb::params::PutInteger;
using tb::params::PutText;

// What a query answers beside its text.
enum class InfoKind : uint8_t {
  kTextOnly,      // no values
  kNoDeviceText,  // no values; the text is the localised "no device" message
  kDefaults,      // the host's defaults of the class record
  kTexts,         // a constant list of strings
  kNumbers,       // a constant list of integers
  kCameraList,    // the connected cameras
};

struct InfoAnswer {
  uint32_t code;
  const char *text;
  InfoKind kind;
  const char *const *texts;  // kTexts
  const int64_t *numbers;    // kNumbers
  int32_t count;
  int32_t alloc_line;  // memory-check line of the value array
};

constexpr const char *kUnusedText = "Unused.";
constexpr const char *kUnsupportedText = "Unsupported query!";

constexpr const char *kNoCameraInfo[] = {""};
constexpr const char *kRevision[] = {"11.0.0.0"};
constexpr const auto &kBitsPerChannelValues = tb::params::kOfferedBitsPerChannel;
constexpr const auto &kColorSpaceValues = tb::params::kColorSpaceValues;
constexpr const char *kExternalTriggerValues[] = {"false", "true"};

constexpr InfoAnswer TextOnly(uint32_t code, const char *text) {
  return InfoAnswer{code, text, InfoKind::kTextOnly, nullptr, nullptr, 0, 0};
}
// `texts`: an array of texts, built-in or std::array.
template <typename TextList>
constexpr InfoAnswer Texts(uint32_t code, const char *text, const TextList &texts, int32_t line) {
  return InfoAnswer{code, text, InfoKind::kTexts, std::data(texts), nullptr, static_cast<int32_t>(std::size(texts)),
                    line};
}
template <size_t N>
constexpr InfoAnswer Numbers(uint32_t code, const char *text, const int64_t (&numbers)[N], int32_t line) {
  return InfoAnswer{code, text, InfoKind::kNumbers, nullptr, numbers, static_cast<int32_t>(N), line};
}

constexpr int32_t kCameraListLine = 2988;

// Every query code the interface answers; any other code is unsupported.
const InfoAnswer kInfoAnswers[] = {
    TextOnly(kQueryPort, kUnusedText),
    {kQueryCameraType, nullptr, InfoKind::kNoDeviceText, nullptr, nullptr, 0, 0},
    TextOnly(kQueryGeneral, "HALCON image acquisition interface for Talbrix."),
    {kQueryDefaults, "Default values (as used for open_framegrabber).", InfoKind::kDefaults, nullptr, nullptr, 0, 0},
    Texts(kQueryParameters, "Additional parameters for this image acquisition interface.", tb::params::g_ParamsList,
          2751),
    Texts(kQueryInfoBoards, "Info about installed cameras.", kNoCameraInfo, 2815),
    Texts(kQueryRevision, "Current interface revision.", kRevision, 2829),
    TextOnly(kQueryField, kUnusedText),
    Numbers(kQueryBitsPerChannel, "Value list for BitsPerChannel parameter.", kBitsPerChannelValues, 2856),
    Texts(kQueryColorSpace, "Value list for ColorSpace parameter.", kColorSpaceValues, 2949),
    Texts(kQueryExternalTrigger, "Value list for ExternalTrigger parameter.", kExternalTriggerValues, 3009),
    {kQueryCameraList, nullptr, InfoKind::kCameraList, nullptr, nullptr, 0, kCameraListLine},
    Texts(kQueryParametersReadOnly, "Additional read-only parameters for this interface.",
          tb::params::g_ReadOnlyParamsList, 2772),
    Texts(kQueryParametersWriteOnly, "Additional write-only parameters for this interface.",
          tb::params::g_WriteOnlyParamsList, 2794),
    TextOnly(kQueryStartRow, kUnusedText),
    TextOnly(kQueryStartColumn, kUnusedText),
    TextOnly(kQueryGeneric, kUnusedText),
};

const InfoAnswer *FindAnswer(uint32_t code) {
  for (const InfoAnswer &answer : kInfoAnswers)
    if (answer.code == code) return &answer;
  return nullptr;
}

// A value array of `count` records from the host allocator (traced checked call).
Herror AllocateValues(Hproc_handle proc_id, int32_t count, int32_t line, Hcpar **values) {
  const size_t size = static_cast<size_t>(count) * sizeof(Hcpar);
  return tb::host::CheckedAlloc(proc_id, size, tb::host::traced::AllocInfoValues(line), values);
}

Herror AnswerList(Hproc_handle proc_id, const InfoAnswer &answer, Hcpar **values, int32_t *numValues) {
  Hcpar *list = nullptr;
  const Herror status = AllocateValues(proc_id, answer.count, answer.alloc_line, &list);
  if (tb::host::Failed(status)) return status;
  for (int32_t i = 0; i < answer.count; ++i) {
    if (answer.kind == InfoKind::kTexts)
      PutText(list[i], answer.texts[i]);
    else
      PutInteger(list[i], answer.numbers[i]);
  }
  *values = list;
  *numValues = answer.count;
  return tb::kOk;
}

Herror AnswerDefaults(Hproc_handle proc_id, Hcpar **values, int32_t *numValues) {
  return tb::host::CheckedCall(tb::host::traced::kGetDefaults,
                               [&] { return HFgGetDefaults(proc_id, fgClass, values, numValues); });
}

// The connected cameras: the count message and one display name per camera,
// or the "no device" message when none is found or the enumeration fails.
Herror AnswerCameraList(Hproc_handle proc_id, const char **info, Hcpar **values, int32_t *numValues) {
  if (!EnumerateCameras()) {
    *info = GetMessageText(kMsgNoDevice, giLanguage);
    return tb::kOk;
  }
  std::snprintf(g_CameraInfoText, sizeof(g_CameraInfoText), GetMessageText(kMsgCamerasAvailable, giLanguage),
                giCameraCounts);
  *info = g_CameraInfoText;

  // Names first: nothing can fail once the host's array is held.
  for (int32_t i = 0; i < giCameraCounts; ++i)
    tb::host::CopyToField(g_CameraNames[i], GetDeviceFriendlyName(g_DeviceList[i]));
  Hcpar *list = nullptr;
  const Herror status = AllocateValues(proc_id, giCameraCounts, kCameraListLine, &list);
  if (tb::host::Failed(status)) return status;
  for (int32_t i = 0; i < giCameraCounts; ++i) PutText(list[i], g_CameraNames[i]);
  *values = list;
  *numValues = giCameraCounts;
  return tb::kOk;
}

Herror Info(Hproc_handle proc_id, int32_t query, const char **info, Hcpar **values, int32_t *numValues) {
  *values = nullptr;
  *numValues = 0;
  const InfoAnswer *answer = FindAnswer(static_cast<uint32_t>(query));
  if (answer == nullptr) {
    *info = kUnsupportedText;
    return tb::kOk;
  }
  *info = answer->text;
  switch (answer->kind) {
    case InfoKind::kTextOnly:
      return tb::kOk;
    case InfoKind::kNoDeviceText:
      *info = GetMessageText(kMsgNoDevice, giLanguage);
      return tb::kOk;
    case InfoKind::kDefaults:
      return AnswerDefaults(proc_id, values, numValues);
    case InfoKind::kTexts:
    case InfoKind::kNumbers:
      return AnswerList(proc_id, *answer, values, numValues);
    case InfoKind::kCameraList:
      return AnswerCameraList(proc_id, info, values, numValues);
  }
  return tb::kOk;
}

}  // namespace

Herror FGInfo(Hproc_handle proc_id, int32_t query, char **info, Hcpar **values, int32_t *num_values) noexcept {
  if (info == nullptr || values == nullptr || num_values == nullptr) return tb::kErrUnknownParam;  // nowhere to answer
  // The host's text pointer is not const; the texts answered are the module's
  // and the host only reads them.
  const char *text = *info;
  Herror status;
  try {
    status = Info(proc_id, query, &text, values, num_values);
  } catch (...) {  // a display name that could not be formed
    status = tb::kErrOutOfMemory;
  }
  *info = const_cast<char *>(text);
  return status;
}
