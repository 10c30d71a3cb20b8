// Camera SDK faults through the real module: every SDK operation that open,
// grab and parameter access call failing in turn, and a camera that
// disconnects in the middle of a stream. The operations are taken from the
// simulator's call log of the same step without a fault, so a new call the
// module makes is failed too; the expected status of each is in the tables.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ReliabilitySupport.h"
#include "halcon/HostErrors.h"

namespace reliability {
namespace {

constexpr int32_t kSdkFault = -7;

// Distinct operation names of the call log, in first-call order.
std::vector<std::string> OperationsCalled() {
  std::vector<std::string> names;
  for (const std::string &entry : tbtest::SimCallLog()) {
    const std::string name = entry.substr(0, entry.find('('));
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

// Fails one SDK operation for the life of the object.
class FailedOperation {
 public:
  explicit FailedOperation(const std::string &name) : name_(name) {
    EXPECT_EQ(TbSimFailOperation(name_.c_str(), kSdkFault), 0) << name_;
    Figures::AddFault();
  }
  ~FailedOperation() { TbSimFailOperation(name_.c_str(), 0); }

 private:
  std::string name_;
};

using ReliabilitySdkFaults = ReliabilityTest;

TEST_F(ReliabilitySdkFaults, EachOperationOfOpenFailsInTurn) {
  // What open answers when the operation fails; every other status is 2.
  // A capability record the SDK did not fill lists no media type, so the bits
  // per channel match none.
  const std::map<std::string, Herror> expected = {
      {"CameraEnumerateDevice", tb::kErrNoDevice},
      {"CameraInit", tb::kErrNoDevice},
      {"CameraGetCapability", tb::kErrValueNotSupported},
      {"CameraGetImageResolution", tb::kOk},
      {"CameraSetIspOutFormat", tb::kOk},
      {"CameraPlay", tb::kOk},
  };
  {
    auto handle = OpenOrFail(Options(kColourCamera));
    ASSERT_TRUE(handle);
  }
  const std::vector<std::string> operations = OperationsCalled();
  ASSERT_FALSE(operations.empty());
  for (const std::string &operation : operations) {
    if (operation == "CameraUnInit") continue;  // the close's
    SCOPED_TRACE(operation);
    ASSERT_TRUE(expected.count(operation)) << "open calls " << operation << ", which the table lacks";
    halcon::ResetHostState();
    const int slot = NextSlot();
    Herror status = 0;
    std::unique_ptr<halcon::Handle> handle;
    {
      FailedOperation failed(operation);
      tbtest::StderrCapture quiet;  // message boxes of the refused open
      handle = TryOpen(Options(kColourCamera), &status);
      quiet.Finish();
    }
    Figures::AddCase();
    EXPECT_EQ(status, expected.at(operation));
    if (handle) {
      EXPECT_EQ(handle->Close(), tb::kOk);
    } else {
      EXPECT_EQ(NextSlot(), slot);
    }
    // The camera is released in every case: the same camera opens again.
    ExpectRecovered("after " + operation + " failed in open");
  }
}

struct GrabMode {
  const char *what;
  int64_t trigger_mode;  // set before the grab
  bool asynchronous;
  // Operations whose failure makes the grab time out; every other gives 2.
  std::set<std::string> time_out;
  // Operations whose failure leaves it to the camera: a frame already queued
  // is delivered, else the grab times out.
  std::set<std::string> either = {};
};

TEST_F(ReliabilitySdkFaults, EachOperationOfGrabFailsInTurn) {
  const GrabMode modes[] = {
      // A refused soft trigger requests no frame.
      {"software trigger", 1, false, {"CameraSoftTrigger", "CameraGetImageBuffer"}},
      // A refused switch leaves the stream running, and its next frame is taken.
      {"continuous", 0, false, {"CameraSoftTrigger", "CameraGetImageBuffer"}},
      // A mode that cannot be read or switched leaves the camera in software
      // trigger, with no trigger fired.
      {"asynchronous", 1, true, {"CameraGetImageBuffer"}, {"CameraGetTriggerMode", "CameraSetTriggerMode"}},
  };
  for (const char *color_space : {"Gray", "BGR24"}) {
    for (const GrabMode &mode : modes) {
      auto handle = OpenOrFail(Options(kColourCamera, color_space));
      ASSERT_TRUE(handle);
      QuickTrigger(*handle, 100);
      if (mode.asynchronous) {
        ASSERT_EQ(handle->GrabStart(-1.0), tb::kOk);
      }
      const size_t held = halcon::LiveAllocationCount();
      auto grab = [&](std::vector<halcon::Image> *images) {
        EXPECT_EQ(handle->SetParam("trigger_mode", halcon::Value::Int(mode.trigger_mode)), tb::kOk);
        tbtest::ClearSimCallLog();
        return mode.asynchronous ? handle->GrabAsync(-1.0, images) : handle->Grab(images);
      };
      std::vector<halcon::Image> images;
      ASSERT_EQ(grab(&images), tb::kOk);
      const std::vector<std::string> operations = OperationsCalled();
      for (const std::string &operation : operations) {
        SCOPED_TRACE(std::string(color_space) + ", " + mode.what + ", " + operation);
        halcon::ResetHostState();
        Herror status = 0;
        {
          FailedOperation failed(operation);
          status = grab(&images);
        }
        Figures::AddCase();
        if (mode.either.count(operation)) {
          EXPECT_TRUE(status == tb::kOk || status == tb::kErrGrabTimeout) << status;
        } else {
          EXPECT_EQ(status, mode.time_out.count(operation) ? tb::kErrGrabTimeout : tb::kOk);
        }
        EXPECT_EQ(halcon::LiveAllocationCount(), held);
        EXPECT_EQ(halcon::LiveImageCount(), 0u);
        EXPECT_EQ(halcon::GlobalVar64(), 1);
        // The handle is unharmed.
        EXPECT_EQ(grab(&images), tb::kOk);
      }
      EXPECT_EQ(handle->Close(), tb::kOk);
      ExpectNoHostMemory(mode.what);
    }
  }
  ExpectRecovered("after the grab faults");
}

// A value for every parameter the set entry accepts: the first of its value
// list, else the default of its range, else 1.
std::vector<std::pair<std::string, halcon::Value>> SettableValues(halcon::Module &module, halcon::Handle &handle) {
  std::vector<halcon::Value> names;
  EXPECT_EQ(module.Info(4, nullptr, &names), tb::kOk);
  std::vector<std::string> all;
  for (const halcon::Value &name : names) all.push_back(name.s);
  for (const char *host : {"bits_per_channel", "start_row", "start_column", "image_width", "image_height"})
    all.push_back(host);
  std::vector<std::pair<std::string, halcon::Value>> values;
  for (const std::string &name : all) {
    if (name == "show_camera_settings") continue;  // opens a window on Windows
    std::vector<halcon::Value> answer;
    if (handle.GetParam(name + "_values", &answer) == tb::kOk && !answer.empty())
      values.emplace_back(name, answer.front());
    else if (handle.GetParam(name + "_range", &answer) == tb::kOk && answer.size() == 4)
      values.emplace_back(name, answer[3]);
    else
      values.emplace_back(name, halcon::Value::Int(1));
  }
  return values;
}

TEST_F(ReliabilitySdkFaults, EachOperationOfParameterAccessFailsInTurn) {
  for (const char *camera : {kColourCamera, kMonoCamera}) {
    auto handle = OpenOrFail(Options(camera));
    ASSERT_TRUE(handle);
    const auto values = SettableValues(*module_, *handle);
    ASSERT_GT(values.size(), 50u);
    const size_t held = halcon::LiveAllocationCount();
    for (const auto &entry : values) {
      const std::string &name = entry.first;
      const halcon::Value &value = entry.second;
      for (const bool reading : {false, true}) {
        SCOPED_TRACE(std::string(camera) + (reading ? ", get " : ", set ") + name);
        std::vector<halcon::Value> answer;
        auto access = [&] { return reading ? handle->GetParam(name, &answer) : handle->SetParam(name, value); };
        tbtest::ClearSimCallLog();
        const Herror normal = access();
        const std::vector<halcon::Value> normal_answer = answer;
        for (const std::string &operation : OperationsCalled()) {
          SCOPED_TRACE(operation);
          Herror status = 0;
          {
            FailedOperation failed(operation);
            status = access();
          }
          Figures::AddCase();
          // The set and get entries never report an SDK failure.
          EXPECT_EQ(status, normal);
          ASSERT_EQ(answer.size(), normal_answer.size());
          for (size_t i = 0; i < answer.size(); ++i) EXPECT_EQ(answer[i].type, normal_answer[i].type);
          EXPECT_EQ(halcon::LiveAllocationCount(), held);
        }
      }
    }
    EXPECT_EQ(handle->Close(), tb::kOk);
  }
  ExpectRecovered("after the parameter faults");
}

TEST_F(ReliabilitySdkFaults, CameraDisconnectsInTheMiddleOfAStream) {
  constexpr int64_t kFramesBeforeDisconnect = 3;
  for (const bool asynchronous : {false, true}) {
    for (const char *color_space : {"Gray", "BGR24"}) {
      SCOPED_TRACE(std::string(asynchronous ? "asynchronous, " : "synchronous, ") + color_space);
      ASSERT_EQ(TbSimReset(), 0);
      LoadCameras(R"({"cameras":[{"friendly_name":"Rel Colour","width":64,"height":48,"bit_depths":[8,12],
                     "faults":{"zero_delay":true}}]})");
      auto handle = OpenOrFail(Options(kColourCamera, color_space));
      ASSERT_TRUE(handle);
      QuickTrigger(*handle, 100);
      if (asynchronous) {
        ASSERT_EQ(handle->GrabStart(-1.0), tb::kOk);
        ASSERT_EQ(handle->SetParam("trigger_mode", halcon::Value::Int(0)), tb::kOk);
      }
      const size_t held = halcon::LiveAllocationCount();
      ASSERT_EQ(TbSimSetFault(0, "disconnect_after", kFramesBeforeDisconnect), 0);
      Figures::AddFault();
      std::vector<halcon::Image> images;
      auto grab = [&] { return asynchronous ? handle->GrabAsync(-1.0, &images) : handle->Grab(&images); };
      for (int64_t i = 0; i < kFramesBeforeDisconnect; ++i) EXPECT_EQ(grab(), tb::kOk) << "frame " << i;
      // Gone: every further grab times out; parameters still answer.
      for (int i = 0; i < 3; ++i) EXPECT_EQ(grab(), tb::kErrGrabTimeout);
      std::vector<halcon::Value> answer;
      EXPECT_EQ(handle->GetParam("shutter", &answer), tb::kOk);
      EXPECT_EQ(handle->SetParam("shutter", halcon::Value::Int(2000)), tb::kOk);
      EXPECT_EQ(halcon::LiveAllocationCount(), held);
      EXPECT_EQ(halcon::LiveImageCount(), 0u);
      EXPECT_EQ(halcon::GlobalVar64(), 1);
      Figures::AddCase();
      EXPECT_EQ(handle->Close(), tb::kOk);
      ExpectNoHostMemory("after the disconnected camera is closed");
      // Plugged in again, it opens and grabs.
      ASSERT_EQ(TbSimSetFault(0, "disconnect_after", -1), 0);
      ExpectRecovered("after the camera is back");
    }
  }
}

}  // namespace
}  // namespace reliability
