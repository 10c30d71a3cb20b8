// Fuzzes the get-parameter entry: names with and without the catalogue
// suffixes (in any case, or with random tails), on colour and monochrome
// cameras and on a slot without camera, after an optional set of a value
// from the module's own lists. Answers must be at most 8 records of a known
// type, with readable texts; an unknown name writes only the count.
#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "FuzzHost.h"
#include "halcon/HostErrors.h"

namespace {

constexpr int kMaxGetsPerInput = 8;
constexpr int32_t kAnswerCapacity = 8;
constexpr size_t kLongestAnswerText = 4096;
constexpr const char *kSuffixes[] = {"", "_range", "_values", "_description", "_RANGE", "_Values", "_descriptio"};

std::string PickName(FuzzedDataProvider &in) {
  if (in.ConsumeIntegralInRange<int>(0, 7) == 0) return in.ConsumeRandomLengthString(512);
  const auto &names = tbfuzz::ParamNames();
  std::string name = names[in.ConsumeIntegralInRange<size_t>(0, names.size() - 1)];
  if (in.ConsumeBool())
    for (char &c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const size_t suffix = in.ConsumeIntegralInRange<size_t>(0, std::size(kSuffixes));
  name += suffix < std::size(kSuffixes) ? kSuffixes[suffix] : in.ConsumeRandomLengthString(32);
  return name;
}

void CheckAnswer(Herror status, const Hcpar *answer, int32_t count) {
  tbfuzz::CheckStatus(status, {tb::kOk, tb::kErrUnknownParam}, "get parameter");
  if (status != tb::kOk) {
    if (count != 1) tbfuzz::Fail("an unknown name answers a count other than 1");
    return;
  }
  if (count < 1 || count > kAnswerCapacity) tbfuzz::Fail("answer count " + std::to_string(count));
  for (int32_t i = 0; i < count; ++i) {
    tbfuzz::CheckStatus(answer[i].type, {LONG_PAR, DOUBLE_PAR, STRING_PAR}, "answer type tag");
    if (answer[i].type == STRING_PAR) tbfuzz::CheckText(answer[i].par.s, kLongestAnswerText, "answer text");
  }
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
    const bool without_camera = in.ConsumeBool();
    if (in.ConsumeBool()) {
      const auto &names = tbfuzz::ParamNames();
      const auto &texts = tbfuzz::ValueTexts();
      const std::string &name = names[in.ConsumeIntegralInRange<size_t>(0, names.size() - 1)];
      const std::string &text = texts[in.ConsumeIntegralInRange<size_t>(0, texts.size() - 1)];
      handle->SetParam(name, halcon::Value::Str(text));
    }
    tbfuzz::HiddenCamera hidden(*handle, without_camera);

    // Exactly the 8 records the host provides, so that a ninth is caught.
    std::unique_ptr<Hcpar[]> answer(new Hcpar[kAnswerCapacity]);
    const int gets = in.ConsumeIntegralInRange<int>(1, kMaxGetsPerInput);
    for (int i = 0; i < gets && in.remaining_bytes() > 0; ++i) {
      const std::string name = PickName(in);
      std::unique_ptr<char[]> name_copy(new char[name.size() + 1]);
      std::memcpy(name_copy.get(), name.c_str(), name.size() + 1);
      int32_t count = 0;
      const Herror status = handle->GetParamRaw(name_copy.get(), answer.get(), &count);
      CheckAnswer(status, answer.get(), count);
    }
    hidden.Restore();
    tbfuzz::CloseCamera(*handle);
  }
  tbfuzz::CheckNothingLeft("get parameter input");
  return 0;
}
