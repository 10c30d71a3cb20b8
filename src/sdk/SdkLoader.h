// Finding, loading and releasing the camera SDK, and the module's language.
#pragma once

#include <cstdint>

#include "state/ModuleState.h"

constexpr int32_t kSdkLoadOk = 0;
constexpr int32_t kSdkLoadNoCompany = -5;
constexpr int32_t kSdkLoadFailed = -1;

// Locates, loads and binds the SDK: kSdkLoadOk, kSdkLoadNoCompany or kSdkLoadFailed.
int32_t LoadCameraSdk();
// The language index from the "Settings" key's "Language" value; kLanguageEnglish on any failure.
int32_t ReadLanguageIndex();
// Unloads the SDK if it is loaded; returns 0.
int32_t FreeCameraSdk();
