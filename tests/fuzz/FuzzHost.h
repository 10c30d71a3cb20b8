// Shared set-up of the fuzz programs that drive the module: one registry file
// pointing at the simulated SDK, a small camera set with tiny sensors (so an
// open costs little), and the built module loaded and registered once per
// process. Every input must leave no host memory behind; CheckNothingLeft
// stops the program (a crash libFuzzer records) when it does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "HalconStandin.h"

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

// The module's own vocabulary, asked from it once: the names of its parameter
// lists (information query 4) and the host's generic names it accepts, and every
// text of the "_values" answers. Fuzz inputs pick from these so that most of
// them reach the handlers behind the names.
const std::vector<std::string> &ParamNames();
const std::vector<std::string> &ValueTexts();

// One grab that never waits long: software trigger (so the grab does not
// pause to switch a free-running camera) and a short grab timeout, whatever
// the input set before.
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
