#include "FuzzHost.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>

#include "TbSimControl.h"
#include "halcon/HostErrors.h"
#include "state/InstanceData.h"

namespace tbfuzz {
namespace {

// Tiny sensors keep an open (and its frame buffer) cheap; zero-delay frames
// keep a grab from waiting for the frame clock.
constexpr const char *kCameraSet = R"({"cameras":[
  {"friendly_name":"Fuzz Colour","width":64,"height":48,"bit_depths":[8,10,12],"faults":{"zero_delay":true}},
  {"friendly_name":"Fuzz Mono","width":32,"height":16,"mono":true,"bit_depths":[8,10,12,16],"trigger_modes":1,
   "faults":{"zero_delay":true}},
  {"friendly_name":"Fuzz Net","connection":"NET-1000M-192.168.1.10@192.168.1.100","width":16,"height":16,
   "faults":{"zero_delay":true}}
]})";

// Indexed by FuzzCamera, so the order must match both the enum and kCameraSet. The network camera
// is listed under more than its friendly name: the part after the @ is built from the second
// address of its connection.
constexpr const char *kDisplayNames[kFuzzCameraCount] = {"Fuzz Colour", "Fuzz Mono", "Fuzz Net@ETH192.168.1.100"};

// Standard error as it was when the program started: libFuzzer's
// -close_fd_mask=2 silences the module's message-box lines on fd 2, but a
// broken check must still be told.
int ReportFd() {
  // The static makes the first call decide which descriptor is kept, so that call has to come
  // before fd 2 is closed; LoadModule therefore makes it first.
  static const int fd = dup(2);
  return fd >= 0 ? fd : 2;
}

std::string RegistryText() {
  std::string sdk_dir;
  for (const char c : std::string(TB_FUZZ_SDK_DIR)) {
    // Backslashes and quotes need escaping inside a quoted registry value: C:\sdk is written as
    // C:\\sdk.
    if (c == '\\' || c == '"') sdk_dir += '\\';
    sdk_dir += c;
  }
  return "Windows Registry Editor Version 5.00\r\n\r\n"
         "[HKEY_LOCAL_MACHINE\\Software\\Industry Camera]\r\n\"Company\"=\"Talbrix\"\r\n\r\n"
         "[HKEY_LOCAL_MACHINE\\Software\\Talbrix\\Settings_X64]\r\n\"SdkPath\"=\"" +
         sdk_dir + "\"\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Talbrix\\Settings]\r\n\"Language\"=\"English\"\r\n";
}

std::unique_ptr<halcon::Module> LoadModule() {
  (void)ReportFd();
  char dir[] = "/tmp/tbfuzz-XXXXXX";
  if (!mkdtemp(dir)) Fail("cannot make a temporary directory");
  const std::string registry = std::string(dir) + "/registry.reg";
  std::ofstream(registry, std::ios::binary) << RegistryText();
  setenv("TALBRIX_REGISTRY", registry.c_str(), 1);
  unsetenv("TBCAMSIM_CONFIG");

  if (TbSimReset() != 0) Fail(std::string("simulator does not reset: ") + TbSimLastError());
  LoadFuzzCameraSet();

  std::string error;
  std::unique_ptr<halcon::Module> module = halcon::Module::Load(TB_FUZZ_MODULE_PATH, &error);
  if (!module) Fail("module does not load: " + error);
  const Herror registered = module->Init();
  if (registered != tb::kOk) Fail("FGInit answers " + std::to_string(registered));
  halcon::ResetHostState();
  std::remove(registry.c_str());
  rmdir(dir);
  return module;
}

// The host's generic names that the set entry accepts beside the module's lists.
constexpr const char *kHostGenericNames[] = {"bits_per_channel", "start_row", "start_column", "image_width",
                                             "image_height"};

struct Vocabulary {
  std::vector<std::string> names;
  std::vector<std::string> texts;
};

Vocabulary AskVocabulary() {
  Vocabulary vocabulary;
  std::vector<halcon::Value> listed;
  if (TheModule().Info(kQueryParameters, nullptr, &listed) != tb::kOk || listed.empty())
    Fail("the parameters query fails");
  for (const halcon::Value &value : listed) vocabulary.names.push_back(value.s);
  for (const char *name : kHostGenericNames) vocabulary.names.push_back(name);

  std::unique_ptr<halcon::Handle> handle = OpenCamera(kColourCamera, "BGR24");
  for (const std::string &name : vocabulary.names) {
    std::vector<halcon::Value> values;
    if (handle->GetParam(name + "_values", &values) != tb::kOk) continue;
    for (const halcon::Value &value : values)
      if (value.type == STRING_PAR) vocabulary.texts.push_back(value.s);
  }
  handle.reset();
  CheckNothingLeft("vocabulary");
  return vocabulary;
}

const Vocabulary &TheVocabulary() {
  static const Vocabulary vocabulary = AskVocabulary();
  return vocabulary;
}

}  // namespace

const std::vector<std::string> &ParamNames() {
  return TheVocabulary().names;
}
const std::vector<std::string> &ValueTexts() {
  return TheVocabulary().texts;
}

void LoadCameraSet(const char *json) {
  if (TbSimLoadConfigText(json) != 0) Fail(std::string("simulator refuses a camera set: ") + TbSimLastError());
  // The call log would grow with every input.
  TbSimSetCallLogEnabled(0);
}

void LoadFuzzCameraSet() {
  LoadCameraSet(kCameraSet);
}

const char *DisplayName(int camera) {
  // An index outside the set, such as -1 or 3, yields an empty text and not a read past the table.
  return camera >= 0 && camera < kFuzzCameraCount ? kDisplayNames[camera] : "";
}

halcon::Module &TheModule() {
  // Never unloaded: the module pins itself for the life of the process anyway.
  static halcon::Module *module = LoadModule().release();
  return *module;
}

std::unique_ptr<halcon::Handle> OpenCamera(int camera, const char *color_space) {
  halcon::OpenOptions options;
  options.device = DisplayName(camera);
  options.color_space = color_space;
  Herror status = 0;
  std::unique_ptr<halcon::Handle> handle = TheModule().Open(options, &status);
  if (!handle) Fail(std::string("open of ") + DisplayName(camera) + " fails with " + std::to_string(status));
  return handle;
}

std::unique_ptr<halcon::Handle> OpenChosenCamera(FuzzedDataProvider &in) {
  // Drawn into separate variables because the evaluation order of call arguments is unspecified,
  // and a changed order would alter what a saved input means. An exhausted input gives 0 and
  // false: the colour camera in Gray.
  const int camera = in.ConsumeIntegralInRange<int>(0, kFuzzCameraCount - 1);
  const bool colour = in.ConsumeBool();
  return OpenCamera(camera, colour ? "BGR24" : "Gray");
}

void CloseCamera(halcon::Handle &handle) {
  CheckStatus(handle.Close(), {tb::kOk}, "close");
}

// The cell keeps pointing at the record even when the open fails, so the caller must clear it
// before the record is destroyed.
Herror OpenRecord(AcqInstance &record, AcqInstance ***cell, const char *when) {
  halcon::Module &module = TheModule();
  AcqClass &cls = module.Class();
  *cell = cls.OpenRequest(module.Proc(), &record);
  if (*cell == nullptr) Fail(std::string("open request refused ") + when);
  **cell = &record;
  return cls.Open(module.Proc(), &record);
}

// The camera is saved even when `hide` is false, so Restore then writes back the value the slot
// already had.
HiddenCamera::HiddenCamera(halcon::Handle &handle, bool hide)
    : slot_(handle.Instance().currInst), camera_(slot_->hCamera) {
  if (hide) slot_->hCamera = 0;
}

void HiddenCamera::Restore() {
  slot_->hCamera = camera_;
}

// The settings are written last so that they override what the input chose. Their own statuses are
// dropped; only the grab's is returned.
Herror QuickGrab(halcon::Handle &handle, std::vector<halcon::Image> *images) {
  for (const QuickGrabSetting &setting : kQuickGrabSettings)
    handle.SetParam(setting.name, halcon::Value::Int(setting.value));
  return handle.Grab(images);
}

void Fail(const std::string &what) {
  // dprintf writes straight to the descriptor, so the message is not lost in a stdio buffer when
  // abort ends the process.
  dprintf(ReportFd(), "fuzz check failed: %s\n", what.c_str());
  std::abort();
}

void CheckNothingLeft(const char *where) {
  if (halcon::LiveAllocationCount() != 0)
    Fail(std::string(where) + ": " + std::to_string(halcon::LiveAllocationCount()) + " host allocations left (" +
         std::to_string(halcon::LiveAllocationBytes()) + " bytes)");
  if (halcon::LiveImageCount() != 0) Fail(std::string(where) + ": host images left");
  if (!halcon::UnknownFrees().empty()) Fail(std::string(where) + ": free of a pointer the host never gave");
  // Must stay last: resetting earlier would wipe the evidence the checks above read.
  halcon::ResetHostState();
}

// Scanning one byte past `limit` tells a full text from an overlong one: with 4096, a length of
// 4096 passes and 4097 fails. For a fixed field, pass its size less one, so that the scan ends at
// the field's last byte.
void CheckText(const char *text, size_t limit, const char *where) {
  if (text == nullptr) Fail(std::string(where) + ": null text");
  // strnlen reads byte by byte, so a text that is not terminated within its
  // bounds shows as an out-of-bounds read under AddressSanitizer.
  if (strnlen(text, limit + 1) > limit) Fail(std::string(where) + ": text longer than " + std::to_string(limit));
}

// Also used for type tags, which are compared as plain codes. An empty list fails for every
// status.
void CheckStatus(Herror status, std::initializer_list<Herror> allowed, const char *where) {
  for (const Herror code : allowed)
    if (status == code) return;
  Fail(std::string(where) + ": unexpected status " + std::to_string(status));
}

}  // namespace tbfuzz
