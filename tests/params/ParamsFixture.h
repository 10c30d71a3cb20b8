// Fixture of the parameter tests through the real module: the stand-in host,
// the simulated SDK and one open handle, with helpers to set and read
// parameters, to read the simulator's call log with the camera handle written
// as {h}, and to drive the simulated camera directly through its SDK exports.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AnswerRecords.h"
#include "CatalogueFixture.h"
#include "TestSupport.h"
#include "halcon/HostErrors.h"
#include "state/InstanceData.h"
#include "tbcamsdk/TbSdkOperations.h"

// The simulator's SDK operations, called by the tests to set up a camera's
// state behind the module's back (the module binds the same library).
extern "C" {
#define PARAMSTEST_DECLARE_SDK(name, params, args) TbStatus name params;
TB_SDK_OPERATIONS(PARAMSTEST_DECLARE_SDK)
#undef PARAMSTEST_DECLARE_SDK
}

namespace paramstest {

using halcon::Value;

struct GetAnswer {
  Herror status = 0;
  int32_t count = 0;
  std::vector<std::string> records;  // rendered as in AnswerRecords.h
};

// A colour camera and a monochrome one, for tests that need a known sensor.
inline const char *kMonoCameraConfig = R"({"cameras": [{"friendly_name": "Mono Cam", "mono": true}]})";

class ParamsTest : public tbtest::ModuleTest {
 protected:
  void TearDown() override {
    if (handle_ && dropped_camera_ != 0) Slot().hCamera = dropped_camera_;  // let close release it
    handle_.reset();
    tbtest::ModuleTest::TearDown();
  }

  // Opens the first camera (gray, 8 bits unless the options say otherwise)
  // and clears the call log.
  void OpenCamera(halcon::OpenOptions options = {}) {
    if (!options.device) options.device = "default";
    handle_ = OpenOrFail(options);
    ASSERT_TRUE(handle_);
    camera_ = Slot().hCamera;
    ASSERT_NE(camera_, 0);
    tbtest::ClearSimCallLog();
  }

  // The handle stays open but its camera handle reads 0, as a handle whose
  // camera is gone.
  void DropCamera() {
    dropped_camera_ = Slot().hCamera;
    Slot().hCamera = 0;
  }

  InstanceData &Slot() { return *handle_->Instance().currInst; }
  AcqInstance &Record() { return handle_->Instance(); }

  Herror Set(const std::string &name, const Value &value) { return handle_->SetParam(name, value); }

  GetAnswer Get(const std::string &name) {
    Hcpar values[8];
    int32_t count = 0;
    GetAnswer answer;
    answer.status = handle_->GetParamRaw(name.c_str(), values, &count);
    answer.count = count;
    if (answer.status == tb::kOk) answer.records = Render(values, count);
    return answer;
  }
  // The one record of a successful answer ("" on failure).
  std::string Get1(const std::string &name) {
    const GetAnswer answer = Get(name);
    return answer.status == tb::kOk && answer.records.size() == 1 ? answer.records[0] : "";
  }

  // The simulator's call log since the last clear, the camera handle written as {h}.
  std::vector<std::string> Calls() {
    std::vector<std::string> calls;
    const std::string handle = std::to_string(camera_);
    for (std::string entry : tbtest::SimCallLog()) {
      const size_t open = entry.find('(');
      if (open != std::string::npos && entry.compare(open + 1, handle.size(), handle) == 0) {
        const size_t end = open + 1 + handle.size();
        if (end == entry.size() || entry[end] == ',' || entry[end] == ')')
          entry.replace(open + 1, handle.size(), "{h}");
      }
      calls.push_back(entry);
    }
    return calls;
  }
  std::vector<std::string> TakeCalls() {
    std::vector<std::string> calls = Calls();
    tbtest::ClearSimCallLog();
    return calls;
  }

  int32_t CameraIndex() { return TbSimCameraIndexOfHandle(camera_); }

  std::unique_ptr<halcon::Handle> handle_;
  TbCameraHandle camera_ = 0;
  TbCameraHandle dropped_camera_ = 0;
};

// A resolution record as the call log writes it.
inline std::string ResolutionText(const TbImageResolution &r) {
  char text[256];
  std::snprintf(text, sizeof(text), "{%d,%u,%u,%u,%u,%d,%d,%d,%d,%d,%d,%d,%d}", r.iIndex, r.uBinSumMode,
                r.uBinAverageMode, r.uSkipMode, r.uResampleMask, r.iHOffsetFOV, r.iVOffsetFOV, r.iWidthFOV,
                r.iHeightFOV, r.iWidth, r.iHeight, r.iWidthZoomSw, r.iHeightZoomSw);
  return text;
}

}  // namespace paramstest
