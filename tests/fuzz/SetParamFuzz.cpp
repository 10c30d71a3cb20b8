// Fuzzes the set-parameter entry on an open handle: any name bytes (mostly
// the module's own names, in any case), any type tag, any 8-byte value, and
// string values of any length. A grab afterwards runs on whatever state the
// values left. Every status must be one the entry may answer, and the close
// must free everything.
#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzHost.h"
#include "halcon/HostErrors.h"

namespace {

constexpr int kMaxSetsPerInput = 8;
constexpr int32_t kTags[] = {LONG_PAR, DOUBLE_PAR, STRING_PAR};

std::string PickName(FuzzedDataProvider &in) {
  std::string name;
  if (in.ConsumeIntegralInRange<int>(0, 7) != 0) {
    const auto &names = tbfuzz::ParamNames();
    name = names[in.ConsumeIntegralInRange<size_t>(0, names.size() - 1)];
    if (in.ConsumeBool())
      for (char &c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  } else {
    name = in.ConsumeRandomLengthString(512);
  }
  return name;
}

std::string PickText(FuzzedDataProvider &in) {
  if (in.ConsumeBool()) {
    const auto &texts = tbfuzz::ValueTexts();
    return texts[in.ConsumeIntegralInRange<size_t>(0, texts.size() - 1)];
  }
  // Any length the input allows.
  return in.ConsumeRandomLengthString(in.remaining_bytes());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  (void)tbfuzz::ParamNames();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  {
    std::unique_ptr<halcon::Handle> handle = tbfuzz::OpenChosenCamera(in);
    // The paths a slot without camera takes: the value is not looked at.
    tbfuzz::HiddenCamera hidden(*handle, in.ConsumeBool());

    const int sets = in.ConsumeIntegralInRange<int>(1, kMaxSetsPerInput);
    for (int i = 0; i < sets && in.remaining_bytes() > 0; ++i) {
      const std::string name = PickName(in);
      const int tag_choice = in.ConsumeIntegralInRange<int>(0, 3);
      Hcpar value{};
      value.type = tag_choice < 3 ? kTags[tag_choice] : in.ConsumeIntegral<int32_t>();
      // Exactly as long as the text, so that a read past its end is caught.
      std::unique_ptr<char[]> text;
      if (value.type == STRING_PAR) {
        const std::string chosen = PickText(in);
        text.reset(new char[chosen.size() + 1]);
        std::memcpy(text.get(), chosen.c_str(), chosen.size() + 1);
        value.par.s = text.get();
      } else {
        value.par.l = in.ConsumeIntegral<int64_t>();
      }
      std::unique_ptr<char[]> name_copy(new char[name.size() + 1]);
      std::memcpy(name_copy.get(), name.c_str(), name.size() + 1);
      const Herror status = handle->SetParamRaw(name_copy.get(), &value);
      tbfuzz::CheckStatus(status, {tb::kOk, tb::kErrUnknownParam, tb::kErrWrongType, tb::kErrValueNotSupported},
                          "set parameter");
    }

    hidden.Restore();
    std::vector<halcon::Image> images;
    const Herror grabbed = tbfuzz::QuickGrab(*handle, &images);
    tbfuzz::CheckStatus(grabbed, {tb::kOk, tb::kErrGrabTimeout, tb::kErrRefused}, "grab after set parameter");
    if (grabbed == tb::kOk && (images.empty() || images.size() > 3)) tbfuzz::Fail("grab delivers no image");
    tbfuzz::CloseCamera(*handle);
  }
  tbfuzz::CheckNothingLeft("set parameter input");
  return 0;
}
