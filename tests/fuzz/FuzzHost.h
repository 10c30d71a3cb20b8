// Shared set-up of the fuzz programs that drive the module: one registry file
// pointing at the simulated SDK, a small camera set with tiny sensors (so an
// open costs little), and the built module loaded and registered once per
// process. Every input must leave no host memory behind; CheckNothingLeft
// stops the program (a crash libFuzzer records) when it does.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "HalconStandin.h"
#include "tbcamsdk/TbSdkTypes.h"

struct InstanceData;

namespace tbfuzz {

// The cameras of the fuzz set, in enumeration order.
enum FuzzCamera : int { kColourCamera = 0, kMonoCamera = 1, kNetworkCamera = 2, kFuzzCameraCount = 3 };

// Display name under which the module lists a camera of the fuzz set.
const char *DisplayName(int camera);

// Replaces the simulator's camera set (call log off); stops on a refusal.
void LoadCameraSet(const char *json);
// Back to the fuzz set above.
void LoadFuzzCameraSet();

// The loaded, registered module (set up on first use).
halcon::Module &TheModule();

// Opens a camera of the fuzz set with default parameters (colour space as
// given); stops the program when the module refuses, since every later check
// of the input would be void.
std::unique_ptr<halcon::Handle> OpenCamera(int camera, const char *color_space);

// Opens the camera the input picks, in the colour space it picks (BGR24 or
// Gray), as OpenCamera.
std::unique_ptr<halcon::Handle> OpenChosenCamera(FuzzedDataProvider &in);

// Closes a handle; stops the program unless the close succeeds.
void CloseCamera(halcon::Handle &handle);

// The host's open steps on a record the caller made (fgclass, open
// parameters and generic list filled): the open request, the record stored
// into the cell it hands out, the open. A refused request stops the program
// (`when` tells the state, for the report), since an input never opens more
// handles than the module has slots. Returns the open's status; `*cell` is
// the slot's cell, which the caller clears when done with the record.
Herror OpenRecord(AcqInstance &record, AcqInstance ***cell, const char *when);

// While it lives (and `hide` is set), the handle's slot shows no SDK camera,
// so that the entries take the paths of a slot without camera. Restore puts
// the camera back before the handle is grabbed from or closed.
class HiddenCamera {
 public:
  HiddenCamera(halcon::Handle &handle, bool hide);
  ~HiddenCamera() { Restore(); }
  HiddenCamera(const HiddenCamera &) = delete;
  HiddenCamera &operator=(const HiddenCamera &) = delete;
  void Restore();

 private:
  InstanceData *slot_;
  TbCameraHandle camera_;
};

// The module's own vocabulary, asked from it once: the names of its parameter
// lists (information query 4) and the host's generic names it accepts, and every
// text of the "_values" answers. Fuzz inputs pick from these so that most of
// them reach the handlers behind the names.
const std::vector<std::string> &ParamNames();
const std::vector<std::string> &ValueTexts();

// The settings of a grab that never waits long, whatever the input set
// before: software trigger (so the grab does not pause to switch a
// free-running camera) and a short grab timeout.
struct QuickGrabSetting {
  const char *name;
  int64_t value;
};
constexpr QuickGrabSetting kQuickGrabSettings[] = {{"trigger_mode", 1}, {"grab_timeout", 20}};

// One grab with the settings above.
Herror QuickGrab(halcon::Handle &handle, std::vector<halcon::Image> *images);

// Reports a broken rule and aborts, so libFuzzer keeps the input.
[[noreturn]] void Fail(const std::string &what);

// After every handle of an input is closed: no live host allocation, no live
// image, no free of a pointer the host never gave; then the host's logs are
// cleared so that they do not grow over millions of inputs.
void CheckNothingLeft(const char *where);

// Fails unless `text` is a readable, terminated text of at most `limit` bytes.
void CheckText(const char *text, size_t limit, const char *where);

// Fails unless `status` is one of `allowed`.
void CheckStatus(Herror status, std::initializer_list<Herror> allowed, const char *where);

}  // namespace tbfuzz
