// Selecting the camera: "default", display names with "@ETH", enumeration and
// initialisation failures, and a device already open in another handle.
#include <cstring>
#include <string>
#include <vector>

#include "OpenTestSupport.h"

namespace opentest {
namespace {

using OpenSelectTest = OpenTest;

// A device field that is filled to its last byte has no terminator, so strnlen stops at the field
// size and the text is then that many characters long.
std::string FieldText(const char *field, size_t size) {
  return std::string(field, strnlen(field, size));
}

// Four spellings of the same word must each reach camera 0. The open then replaces the requested
// word in the instance with the camera's display name, and the slot's board carries that name too.
TEST_F(OpenSelectTest, DefaultInAnyCaseOpensTheFirstCameraUnderItsDisplayName) {
  for (const char *device : {"default", "DEFAULT", "Default", "dEfAuLt"}) {
    SCOPED_TRACE(device);
    // The log is emptied on each pass so that the single CameraInit counted below belongs to this
    // open alone.
    tbtest::ClearSimCallLog();
    Herror status = 0;
    auto handle = TryOpen(Options(device), &status);
    ASSERT_TRUE(handle) << status;
    EXPECT_EQ(TbSimCameraIndexOfHandle(Slot(*handle).hCamera), 0);
    const AcqInstance &fginst = handle->Instance();
    EXPECT_EQ(FieldText(fginst.open.device, sizeof fginst.open.device), kUsbCamera);
    EXPECT_STREQ(Slot(*handle).board->szDeviceName, kUsbCamera);
    EXPECT_EQ(tbtest::SimCalls("CameraInit(").size(), 1u);
    EXPECT_EQ(handle->Close(), 2);
  }
}

// After the two copies the field reads "DeFault", a zero byte, then x up to the end. The name
// written over it has 18 characters, longer than the old text, so its end falls among the x bytes.
TEST_F(OpenSelectTest, DefaultWritesATerminatedDisplayNameOverTheHostText) {
  LoadCameras(R"({"cameras": [
      {"friendly_name": "Line A", "connection": "NET-1000M-10.1.2.3@10.1.2.1"},
      {"friendly_name": "Line B"}]})");
  AcqOpenParams params = module_->Class().defaults;
  std::memset(params.device, 'x', sizeof params.device);  // the host's text may fill the field
  std::memcpy(params.device, "DeFault", 7);
  params.device[7] = '\0';
  // One integer record of -1 goes along with the raw open, which takes the parameters exactly as
  // built here, x bytes included.
  Hcpar none{};
  none.par.l = -1;
  none.type = LONG_PAR;
  Herror status = 0;
  auto handle = module_->OpenRaw(params, &none, 1, &status);
  ASSERT_TRUE(handle) << status;
  const AcqInstance &fginst = handle->Instance();
  // Without a terminator written at offset 18 the length would run on into the x bytes.
  EXPECT_EQ(strnlen(fginst.open.device, sizeof fginst.open.device), std::strlen("Line A@ETH10.1.2.1"));
  EXPECT_STREQ(fginst.open.device, "Line A@ETH10.1.2.1");
  EXPECT_STREQ(Slot(*handle).board->szDeviceName, "Line A@ETH10.1.2.1");
}

// The lower-case spelling must find camera 1 as well, so the match ignores case. The friendly name
// without the address part must not match.
TEST_F(OpenSelectTest, NetworkCameraIsFoundOnlyUnderItsEthName) {
  for (const char *device : {kGigeCamera, "tb-g500m@eth192.168.1.100"}) {
    SCOPED_TRACE(device);
    Herror status = 0;
    auto handle = TryOpen(Options(device), &status);
    ASSERT_TRUE(handle) << status;
    EXPECT_EQ(TbSimCameraIndexOfHandle(Slot(*handle).hCamera), 1);
    // The board keeps the spelling that was asked for, not the one built from the enumeration.
    EXPECT_STREQ(Slot(*handle).board->szDeviceName, device);
    EXPECT_EQ(handle->Close(), 2);
  }

  // The opens above did initialise a camera, so their log entries must go before the check that
  // the failing open made no such call.
  tbtest::ClearSimCallLog();
  const int slot = NextSlot();
  Herror status = 0;
  EXPECT_FALSE(TryOpen(Options(kGigeFriendlyName), &status));
  EXPECT_EQ(status, 5302);
  EXPECT_TRUE(tbtest::SimCalls("CameraInit(").empty());
  ExpectNothingHeld(slot, false);
}

// Display names from connection texts: the address after the last "@",
// starting at its first digit.
TEST_F(OpenSelectTest, DisplayNamesFollowTheConnectionText) {
  struct Case {
    const char *friendly_name;
    const char *connection;
    const char *display_name;
  };
  const std::vector<Case> cases = {
      {"Usb", "USB3", "Usb"},
      {"Eth", "NET-1000M-10.0.0.5@10.0.0.1", "Eth@ETH10.0.0.1"},
      {"Letters", "NET-100M-10.0.0.6@eth-lan7.2", "Letters@ETH7.2"},
      {"NoDigit", "NET-100M-10.0.0.7@lan", "NoDigit@ETH"},
      {"TwoAts", "NET-1000M-a@b@c172.16.0.1", "TwoAts@ETH172.16.0.1"},
      {"AtEnd", "NET-1000M-10.0.0.8@", "AtEnd@ETH"},
  };
  std::string json = R"({"cameras": [)";
  for (size_t i = 0; i < cases.size(); ++i) {
    // A comma goes before each entry but the first. The texts are inserted unescaped, so a new
    // case must not contain quotes or backslashes.
    json += std::string(i ? "," : "") + R"({"friendly_name": ")" + cases[i].friendly_name + R"(", "connection": ")" +
            cases[i].connection + R"("})";
  }
  json += "]}";
  LoadCameras(json);

  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].display_name);
    Herror status = 0;
    auto handle = TryOpen(Options(cases[i].display_name), &status);
    ASSERT_TRUE(handle) << status;
    // The JSON lists the cameras in table order, so the row number is also the camera index
    // expected here.
    EXPECT_EQ(TbSimCameraIndexOfHandle(Slot(*handle).hCamera), static_cast<int32_t>(i));
    EXPECT_EQ(handle->Close(), 2);
  }
}

TEST_F(OpenSelectTest, UnknownDeviceFailsBeforeAnyCameraIsTouched) {
  AcqOpenParams unterminated = module_->Class().defaults;
  // The whole field is set, terminator included, so the search has to stop at the field size by
  // itself.
  std::memset(unterminated.device, 'A', sizeof unterminated.device);
  Hcpar none{};
  none.par.l = -1;
  none.type = LONG_PAR;

  const int slot = NextSlot();
  // These are near misses: an empty text does not mean "default", "0" is not taken as an index,
  // and neither a trailing blank nor a missing last letter is forgiven.
  for (const char *device : {"no such camera", "", "0", "TB-U130C ", "TB-U130"}) {
    SCOPED_TRACE(device);
    Herror status = 0;
    EXPECT_FALSE(TryOpen(Options(device), &status));
    EXPECT_EQ(status, 5302);
  }
  Herror status = 0;
  EXPECT_FALSE(module_->OpenRaw(unterminated, &none, 1, &status));
  EXPECT_EQ(status, 5302);
  EXPECT_TRUE(tbtest::SimCalls("CameraInit(").empty());
  ExpectNothingHeld(slot, false);
}

TEST_F(OpenSelectTest, NoCamerasOrFailedEnumerationGive5302) {
  const int slot = NextSlot();
  ASSERT_EQ(TbSimSetFault(-1, "enumerate_fails", 1), 0);
  Herror status = 0;
  EXPECT_FALSE(TryOpen(Options("default"), &status));
  EXPECT_EQ(status, 5302);
  // The fault is taken back so that the next failure comes from the empty camera list and not from
  // the enumeration.
  ASSERT_EQ(TbSimSetFault(-1, "enumerate_fails", 0), 0);

  LoadCameras(R"({"cameras": []})");
  EXPECT_FALSE(TryOpen(Options("default"), &status));
  EXPECT_EQ(status, 5302);
  EXPECT_TRUE(tbtest::SimCalls("CameraInit(").empty());
  ExpectNothingHeld(slot, false);
}

TEST_F(OpenSelectTest, RefusedInitialisationGives5302AndHoldsNothing) {
  for (const char *fault : {"init_fails", "busy"}) {
    SCOPED_TRACE(fault);
    // The reset comes before the fault is set, and the one CameraInit counted below must be this
    // pass's own.
    ASSERT_EQ(TbSimReset(), 0);
    ASSERT_EQ(TbSimSetFault(0, fault, 1), 0);
    const int slot = NextSlot();
    Herror status = 0;
    EXPECT_FALSE(TryOpen(Options(kUsbCamera), &status));
    EXPECT_EQ(status, 5302);
    // One call means that a refused camera is not tried again, and the open must stop before it
    // asks for the capabilities.
    EXPECT_EQ(tbtest::SimCalls("CameraInit(").size(), 1u);
    EXPECT_TRUE(tbtest::SimCalls("CameraGetCapability(").empty());
    ExpectNothingHeld(slot, false);
  }
}

// Two slots never hold boards of the same display name. The simulator (like
// the hardware) refuses to initialise a camera twice, so the other slot's
// board is renamed to the name this open asks for.
TEST_F(OpenSelectTest, DeviceOpenInAnotherSlotGives5319AndReleasesTheCamera) {
  // The second name differs from the requested one just in case, so the check for a device already
  // open has to ignore case.
  for (const char *held_name : {kGigeCamera, "tb-g500m@ETH192.168.1.100"}) {
    SCOPED_TRACE(held_name);
    auto first = OpenOrFail(Options("default"));
    ASSERT_TRUE(first);
    // The first handle really holds camera 0. Renaming its board leaves camera 1 free to
    // initialise, so the refusal can come from the comparison of names.
    std::strcpy(Slot(*first).board->szDeviceName, held_name);
    tbtest::ClearSimCallLog();
    // Both figures are taken while the first handle is open; the failed open has to return to
    // exactly this state.
    const size_t live = halcon::LiveAllocationCount();
    const int slot = NextSlot();

    Herror status = 0;
    EXPECT_FALSE(TryOpen(Options(kGigeCamera), &status));
    EXPECT_EQ(status, 5319);
    EXPECT_EQ(halcon::LiveAllocationCount(), live);
    EXPECT_EQ(NextSlot(), slot);
    // The camera is already initialised when the name clash is found, so this open must give it
    // back, once.
    EXPECT_EQ(tbtest::SimCalls("CameraUnInit(").size(), 1u);
    EXPECT_EQ(first->Close(), 2);

    // The camera was released: it opens now.
    auto again = OpenOrFail(Options(kGigeCamera));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Close(), 2);
    EXPECT_EQ(halcon::LiveAllocationCount(), 0u);
  }
}

}  // namespace
}  // namespace opentest
