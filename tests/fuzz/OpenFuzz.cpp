// Fuzzes the open entry's parameters: every text field (colour space, camera
// type, device) empty, chosen from the module's vocabulary, random, or filled
// to its last byte with no terminator; sizes, offsets, bits per channel, port
// and line in negative, huge or plain; any gain and external-trigger byte; and
// generic lists of any tags. The host record is allocated with exactly the
// bytes the module owns and the pad bytes after the device text are poisoned,
// so a read past a text field or past the record is caught. A successful
// open is grabbed from once and closed; nothing may be left behind.
#include <fuzzer/FuzzedDataProvider.h>
#include <sanitizer/asan_interface.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzHost.h"
#include "halcon/HostErrors.h"

namespace {

constexpr int32_t kMaxGeneric = 4;
constexpr int32_t kGrabImages = 3;

// Texts the open entry knows, in the spellings a user might try.
const std::vector<std::string> &TextPool() {
  static const std::vector<std::string> pool = [] {
    std::vector<std::string> texts = {"",      "Gray",    "RAW",     "BGR24", "gray", "raw",  "bgr24",
                                      "rgb24", "default", "DEFAULT", "auto",  "0",    "Gray "};
    for (int camera = 0; camera < tbfuzz::kFuzzCameraCount; ++camera) texts.push_back(tbfuzz::DisplayName(camera));
    texts.push_back("Fuzz Net");  // a network camera's plain friendly name
    return texts;
  }();
  return pool;
}

constexpr int32_t kInterestingInts[] = {0,  1,  -1, 2,   3,    4,       8,         10,        12,           14, 16,
                                        17, 32, 15, 16,  31,   32,      47,        48,        63,           64, 65,
                                        -2, 20, 24, 255, 4096, 1 << 30, INT32_MAX, INT32_MIN, INT32_MIN + 1};

int32_t PickInt(FuzzedDataProvider &in, int32_t default_value) {
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      return default_value;
    case 1:
      return in.ConsumeIntegralInRange<int32_t>(-4, 70);
    case 2:
      return kInterestingInts[in.ConsumeIntegralInRange<size_t>(0, std::size(kInterestingInts) - 1)];
    default:
      return in.ConsumeIntegral<int32_t>();
  }
}

void FillText(FuzzedDataProvider &in, char (&field)[kTextFieldSize], const char (&default_text)[kTextFieldSize]) {
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      std::memcpy(field, default_text, kTextFieldSize);
      return;
    case 1: {
      const std::string &text = TextPool()[in.ConsumeIntegralInRange<size_t>(0, TextPool().size() - 1)];
      std::memset(field, 0, kTextFieldSize);
      std::memcpy(field, text.data(), text.size());
      return;
    }
    case 2: {
      const std::string text = in.ConsumeRandomLengthString(kTextFieldSize - 1);
      std::memset(field, 0, kTextFieldSize);
      std::memcpy(field, text.data(), text.size());
      return;
    }
    default: {
      // Every byte used, no terminator: a known text, then a filler byte.
      const std::string &text = TextPool()[in.ConsumeIntegralInRange<size_t>(0, TextPool().size() - 1)];
      char filler = in.ConsumeIntegral<char>();
      if (filler == '\0') filler = ' ';
      std::memset(field, filler, kTextFieldSize);
      std::memcpy(field, text.data(), text.size());
      return;
    }
  }
}

// The generic list: exactly `count` records on the heap, each of any tag.
struct GenericList {
  std::unique_ptr<Hcpar[]> values;
  std::vector<std::unique_ptr<char[]>> texts;
  int32_t count = 0;
};

GenericList MakeGeneric(FuzzedDataProvider &in) {
  GenericList list;
  list.count = in.ConsumeIntegralInRange<int32_t>(0, kMaxGeneric);
  if (list.count == 0) return list;
  list.values.reset(new Hcpar[list.count]);
  for (int32_t i = 0; i < list.count; ++i) {
    Hcpar &value = list.values[i];
    value = Hcpar{};
    const int kind = in.ConsumeIntegralInRange<int>(0, 4);
    if (kind == 0) {
      value.type = LONG_PAR;
      value.par.l = -1;
    } else if (kind == 1) {
      value.type = DOUBLE_PAR;
      value.par.d = -1.0;
    } else if (kind == 2) {
      const std::string text = in.ConsumeRandomLengthString(2048);
      list.texts.emplace_back(new char[text.size() + 1]);
      std::memcpy(list.texts.back().get(), text.c_str(), text.size() + 1);
      value.type = STRING_PAR;
      value.par.s = list.texts.back().get();
    } else {
      value.type = in.ConsumeIntegral<int32_t>();
      if (value.type == STRING_PAR) value.type = LONG_PAR;  // a text tag needs a real text
      value.par.l = in.ConsumeIntegral<int64_t>();
    }
  }
  return list;
}

// The host record with exactly the bytes the module owns; the three pad bytes
// between the device text and the port are poisoned while the module runs.
struct HostRecord {
  HostRecord() : inst(new AcqInstance()) { ASAN_POISON_MEMORY_REGION(Pad(), PadBytes()); }
  ~HostRecord() { ASAN_UNPOISON_MEMORY_REGION(Pad(), PadBytes()); }
  char *Pad() { return reinterpret_cast<char *>(&inst->open) + offsetof(AcqOpenParams, device) + kTextFieldSize; }
  static size_t PadBytes() { return offsetof(AcqOpenParams, port) - offsetof(AcqOpenParams, device) - kTextFieldSize; }
  std::unique_ptr<AcqInstance> inst;
};

// Copies open parameters without touching the poisoned pad bytes.
void CopyAroundPad(const AcqOpenParams &from, AcqOpenParams &to) {
  constexpr size_t kBeforePad = offsetof(AcqOpenParams, device) + kTextFieldSize;
  std::memcpy(&to, &from, kBeforePad);
  to.port = from.port;
  to.line_in = from.line_in;
}

void GrabOnce(halcon::Module &module, AcqInstance &inst) {
  AcqClass &cls = module.Class();
  for (const tbfuzz::QuickGrabSetting &setting : tbfuzz::kQuickGrabSettings) {
    Hcpar value{};
    value.type = LONG_PAR;
    value.par.l = setting.value;
    std::string name = setting.name;
    cls.SetParam(module.Proc(), &inst, name.data(), &value, 1);
  }

  AcqImage images[kGrabImages] = {};
  int32_t count = 0;
  const Herror status = cls.Grab(module.Proc(), &inst, images, &count);
  tbfuzz::CheckStatus(status, {tb::kOk, tb::kErrGrabTimeout, tb::kErrRefused}, "grab after open");
  if (status == tb::kOk && (count != inst.num_channels || (count != 1 && count != 3)))
    tbfuzz::Fail("grab delivers " + std::to_string(count) + " images");
  for (AcqImage &image : images) halcon::ReleaseImage(&image);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  (void)tbfuzz::TheModule();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  halcon::Module &module = tbfuzz::TheModule();
  AcqClass &cls = module.Class();
  const AcqOpenParams &d = cls.defaults;
  {
    HostRecord record;
    AcqInstance &inst = *record.inst;
    AcqOpenParams &p = inst.open;
    p.horizontal_resolution = PickInt(in, d.horizontal_resolution);
    p.vertical_resolution = PickInt(in, d.vertical_resolution);
    p.image_width = PickInt(in, d.image_width);
    p.image_height = PickInt(in, d.image_height);
    p.start_row = PickInt(in, d.start_row);
    p.start_col = PickInt(in, d.start_col);
    p.field = PickInt(in, d.field);
    p.bits_per_channel = PickInt(in, d.bits_per_channel);
    p.port = PickInt(in, d.port);
    p.line_in = PickInt(in, d.line_in);
    p.gain = in.ConsumeBool() ? d.gain : in.ConsumeFloatingPoint<float>();
    p.external_trigger = in.ConsumeBool() ? d.external_trigger : in.ConsumeIntegral<uint8_t>();
    FillText(in, p.color_space, d.color_space);
    FillText(in, p.camera_type, d.camera_type);
    FillText(in, p.device, d.device);
    GenericList generic = MakeGeneric(in);
    inst.generic = generic.values.get();
    inst.num_generic = generic.count;
    inst.fgclass = &cls;

    AcqInstance **cell = nullptr;
    const Herror opened = tbfuzz::OpenRecord(inst, &cell, "with no handle open");
    tbfuzz::CheckStatus(opened,
                        {tb::kOk, tb::kErrNoDevice, tb::kErrImagePart, tb::kErrDeviceBusy, tb::kErrWrongType,
                         tb::kErrValueNotSupported},
                        "open");
    if (opened == tb::kOk) {
      tbfuzz::CheckText(p.device, kTextFieldSize - 1, "device text after open");
      if (in.ConsumeBool()) {
        // The same parameters once more while the first handle holds the camera.
        HostRecord again_record;
        AcqInstance &again = *again_record.inst;
        CopyAroundPad(p, again.open);
        again.generic = generic.values.get();
        again.num_generic = generic.count;
        again.fgclass = &cls;
        const size_t held = halcon::LiveAllocationCount();
        AcqInstance **again_cell = nullptr;
        const Herror twice = tbfuzz::OpenRecord(again, &again_cell, "with one handle open");
        *again_cell = nullptr;
        tbfuzz::CheckStatus(twice, {tb::kErrDeviceBusy, tb::kErrNoDevice}, "second open of one camera");
        if (halcon::LiveAllocationCount() != held) tbfuzz::Fail("a refused second open keeps host memory");
      }
      Hcpar nothing{};
      nothing.type = LONG_PAR;
      char show_settings[] = "show_camera_settings";
      tbfuzz::CheckStatus(cls.SetParam(module.Proc(), &inst, show_settings, &nothing, 1), {tb::kOk}, "settings window");
      GrabOnce(module, inst);
      tbfuzz::CheckStatus(cls.Close(module.Proc(), &inst), {tb::kOk}, "close");
    } else if (halcon::LiveAllocationCount() != 0) {
      tbfuzz::Fail("a failed open (" + std::to_string(opened) + ") keeps host memory");
    }
    *cell = nullptr;
  }
  tbfuzz::CheckNothingLeft("open input");
  return 0;
}
