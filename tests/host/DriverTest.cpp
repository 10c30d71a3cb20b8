// The host driver against the fake interface module: registration, open
// parameters and the generic list, the instance cell, grabs, parameters,
// information queries and close.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "FakeModule.h"
#include "HalconStandin.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

// Drives halcon::Module and its handles end to end against a loadable module that records its
// calls. SetUp loads that library, finds FakeModuleStateGet through a small platform wrapper and
// zeroes the state block shared with the module. A test sets the answers it wants there, calls
// Register, opens a handle and reads back what the entries recorded. Registration comes before
// opening, and switches that FGInit reads must be set before registration. TearDown unloads the
// module and compares the live allocation and image counts with their starting values, so a leak
// fails the test that caused it.
void *Symbol(void *library, const char *name) {
#if defined(_WIN32)
  return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
#else
  return dlsym(library, name);
#endif
}

class HostDriverTest : public ::testing::Test {
 protected:
  // The reset comes before the two counts are taken, so the baselines describe the state the test
  // really starts from. The ASSERT lines end SetUp early, and GoogleTest then skips the test body
  // but still runs TearDown, which copes with a null module_.
  void SetUp() override {
    halcon::ResetHostState();
    base_allocations_ = halcon::LiveAllocationCount();
    base_images_ = halcon::LiveImageCount();
    std::string error;
    module_ = halcon::Module::Load(TB_FAKE_MODULE_PATH, &error);
    ASSERT_NE(module_, nullptr) << error;
    auto get = reinterpret_cast<FakeModuleStateGetFn>(Symbol(module_->Library(), "FakeModuleStateGet"));
    ASSERT_NE(get, nullptr);
    fake_ = get();
    // The block is a static inside the module, so values from an earlier test could survive if the
    // library stayed loaded. Zero also has a meaning to the fake: a status left at 0 is answered
    // as H_MSG_TRUE.
    std::memset(static_cast<void *>(fake_), 0, sizeof *fake_);
    // A grab yields one 4 x 3 byte image, 12 bytes of pixels, unless the test changes these
    // values.
    fake_->grab_images = 1;
    fake_->grab_kind = BYTE_IMAGE;
    fake_->grab_width = 4;
    fake_->grab_height = 3;
  }

  // Handles are locals of the test body and are gone by now, so the module can be unloaded. The
  // counts are compared before the final reset, which could otherwise hide a leak. After
  // module_.reset() the pointer fake_ must not be used, since it points into the library.
  void TearDown() override {
    module_.reset();
    EXPECT_EQ(halcon::LiveAllocationCount(), base_allocations_);
    EXPECT_EQ(halcon::LiveImageCount(), base_images_);
    halcon::ResetHostState();
  }

  // An ASSERT returns from the function it stands in, so a failed registration is recorded here
  // but does not stop the calling test.
  void Register() { ASSERT_EQ(module_->Init(), H_MSG_TRUE); }

  // Uses EXPECT because GoogleTest's ASSERT macros need a function returning void. The caller
  // therefore checks the handle for null itself before using it.
  std::unique_ptr<halcon::Handle> OpenOrFail(const halcon::OpenOptions &options = {}) {
    Herror status = 0;
    auto handle = module_->Open(options, &status);
    EXPECT_EQ(status, H_MSG_TRUE);
    return handle;
  }

  // Baselines rather than zero, so the leak checks measure what this test added and not what the
  // process already held.
  size_t base_allocations_ = 0;
  size_t base_images_ = 0;
  std::unique_ptr<halcon::Module> module_;
  // Owned by the loaded library, not by the fixture; valid while module_ keeps that library
  // loaded.
  FakeModuleState *fake_ = nullptr;
};

TEST(HostDriverLoadTest, ReportsFilesThatAreNoModule) {
  std::string error;
  EXPECT_EQ(halcon::Module::Load("/nonexistent/hAcqNothing.so", &error), nullptr);
  EXPECT_FALSE(error.empty());
  error.clear();
  // The host library itself loads but has no FGInit.
  void *self = nullptr;
#if !defined(_WIN32)
  Dl_info info{};
  // dladdr finds the file that contains the address of HXAlloc, which gives a real, loadable
  // library without hard-coding a path. It returns 0 on failure, hence the comparison with 0.
  ASSERT_NE(dladdr(reinterpret_cast<void *>(&HXAlloc), &info), 0);
  EXPECT_EQ(halcon::Module::Load(info.dli_fname, &error), nullptr);
  // The message has to name the missing symbol, which tells this failure apart from a file that
  // cannot be opened.
  EXPECT_NE(error.find("FGInit"), std::string::npos) << error;
#endif
  (void)self;
}

// The driver hands FGInit a record as HALCON makes one: the host's own fields
// filled (name, library handle, flags, default generic list, reserved words,
// padding), the fields a module fills cleared.
TEST_F(HostDriverTest, RegistersWithAHostMadeClassRecord) {
  Register();
  // This is the copy FGInit took before writing anything. The live record already holds the
  // module's entries by now, so the cleared fields can be checked only on the copy.
  const AcqClass &seen = fake_->class_at_init;
  EXPECT_STREQ(seen.name, halcon::kHostInterfaceName);
  EXPECT_EQ(seen.library_handle, module_->Library());
  EXPECT_EQ(seen.interface_flags, halcon::kHostInterfaceFlags);
  ASSERT_NE(seen.default_generic, nullptr);
  EXPECT_EQ(seen.num_default_generic, 1);
  for (size_t i = 0; i < kClassReservedWords; ++i) EXPECT_NE(seen.reserved[i], nullptr) << i;
  EXPECT_EQ(seen.interface_version, 0);
  EXPECT_FALSE(seen.interface_available);
  EXPECT_EQ(seen.num_instances, 0);
  for (AcqInstance *cell : seen.instance) ASSERT_EQ(cell, nullptr);
  EXPECT_EQ(seen.OpenRequest, nullptr);
  EXPECT_EQ(seen.Reserved2, nullptr);
  EXPECT_EQ(seen.defaults.image_width, 0);
  // Compares raw bytes, so padding counts too. That works because the fake takes its copy with
  // memcpy, which carries padding along.
  EXPECT_EQ(std::memcmp(&seen, &module_->ClassAsMade(), sizeof seen), 0);
  EXPECT_NE(fake_->init_proc, nullptr);
  EXPECT_EQ(fake_->init_proc, module_->Proc());
  // The live record shows the module's 256, while the copy above still shows 0: registration wrote
  // into the host's own record.
  EXPECT_EQ(module_->Class().num_instances, 256);
}

// With no options given, the values must travel from the defaults block that FGInit filled into
// the instance's open block. The fake copies that block inside Open, so these checks see what the
// module saw and not what the record became later.
TEST_F(HostDriverTest, OpenFillsTheRecordFromTheDefaults) {
  Register();
  auto handle = OpenOrFail();
  ASSERT_NE(handle, nullptr);
  AcqInstance &inst = handle->Instance();
  EXPECT_EQ(fake_->requested, &inst);
  EXPECT_EQ(fake_->opened, &inst);
  EXPECT_EQ(fake_->fgclass_at_open, &module_->Class());
  EXPECT_EQ(fake_->cell_at_open, &inst);  // stored before open ran
  // The fake hands out cell 7, so a host that ignored the returned address and used the first cell
  // would fail here.
  EXPECT_EQ(module_->Class().instance[7], &inst);

  const AcqOpenParams &p = fake_->params_at_open;
  EXPECT_EQ(p.horizontal_resolution, 1);
  EXPECT_EQ(p.vertical_resolution, 2);
  EXPECT_EQ(p.image_width, kFakeDefaultWidth);
  EXPECT_EQ(p.image_height, kFakeDefaultHeight);
  EXPECT_EQ(p.start_row, 3);
  EXPECT_EQ(p.start_col, 4);
  EXPECT_EQ(p.field, 5);
  EXPECT_EQ(p.bits_per_channel, 8);
  EXPECT_STREQ(p.color_space, "Gray");
  // Exact comparison of floats is fine here: the value is copied, never computed, and 1.5 has an
  // exact binary form.
  EXPECT_EQ(p.gain, kFakeDefaultGain);
  EXPECT_EQ(p.external_trigger, 0);
  EXPECT_STREQ(p.camera_type, "fake camera");
  // The unterminated default device is copied bounded and terminated.
  EXPECT_EQ(std::string(p.device), std::string(kTextFieldSize - 1, 'd'));
  EXPECT_EQ(p.port, 6);
  EXPECT_EQ(p.line_in, 7);
  // HALCON's generic list when none is given: the single integer -1.
  ASSERT_EQ(fake_->num_generic_at_open, 1);
  EXPECT_EQ(fake_->generic_at_open[0].type, LONG_PAR);
  EXPECT_EQ(fake_->generic_at_open[0].par.l, -1);
}

TEST_F(HostDriverTest, OpenTakesTheCallersValues) {
  Register();
  halcon::OpenOptions options;
  // The numbers differ from one another and from the fake's defaults, so two swapped fields or a
  // default left in place show up. For example, width and height exchanged would read 24 and 23.
  options.horizontal_resolution = 21;
  options.vertical_resolution = 22;
  options.image_width = 23;
  options.image_height = 24;
  options.start_row = 25;
  options.start_col = 26;
  options.field = 27;
  options.bits_per_channel = 12;
  options.color_space = "BGR24";
  options.gain = 3.25f;
  options.external_trigger = true;
  options.camera_type = "area";
  options.device = std::string(3000, 'z');  // longer than the field
  options.port = 28;
  options.line_in = 29;
  // One value of each kind, integer, real and string, since each is stored differently in an
  // Hcpar.
  options.generic = {halcon::Value::Int(5), halcon::Value::Real(0.75), halcon::Value::Str("grab_timeout")};
  auto handle = OpenOrFail(options);
  ASSERT_NE(handle, nullptr);

  const AcqOpenParams &p = fake_->params_at_open;
  EXPECT_EQ(p.horizontal_resolution, 21);
  EXPECT_EQ(p.vertical_resolution, 22);
  EXPECT_EQ(p.image_width, 23);
  EXPECT_EQ(p.image_height, 24);
  EXPECT_EQ(p.start_row, 25);
  EXPECT_EQ(p.start_col, 26);
  EXPECT_EQ(p.field, 27);
  EXPECT_EQ(p.bits_per_channel, 12);
  EXPECT_STREQ(p.color_space, "BGR24");
  EXPECT_EQ(p.gain, 3.25f);
  EXPECT_EQ(p.external_trigger, 1);
  EXPECT_STREQ(p.camera_type, "area");
  // Of the 3000 letters, kTextFieldSize - 1 remain, and the last byte of the field holds the
  // terminator.
  EXPECT_EQ(std::string(p.device), std::string(kTextFieldSize - 1, 'z'));
  EXPECT_EQ(p.port, 28);
  EXPECT_EQ(p.line_in, 29);

  ASSERT_EQ(fake_->num_generic_at_open, 3);
  EXPECT_EQ(halcon::Value::FromHcpar(fake_->generic_at_open[0]), halcon::Value::Int(5));
  EXPECT_EQ(halcon::Value::FromHcpar(fake_->generic_at_open[1]), halcon::Value::Real(0.75));
  EXPECT_EQ(fake_->generic_at_open[2].type, STRING_PAR);
  // The fake copied the text during Open, so this comparison does not depend on the host's string
  // still being alive.
  EXPECT_STREQ(fake_->generic_texts_at_open[2], "grab_timeout");

  // The generic list stays alive for the handle's life.
  EXPECT_EQ(handle->SetParam("x", halcon::Value::Int(1)), H_MSG_TRUE);
  // SetParam in the fake follows the instance's own generic pointer to entry 2 again, long after
  // Open returned. Storage that lived only for the duration of Open would not reliably give this
  // text.
  EXPECT_STREQ(fake_->generic_text_at_set, "grab_timeout");
}

TEST_F(HostDriverTest, AnEmptyGenericListIsPassedAsNone) {
  Register();
  halcon::OpenOptions options;
  // Clearing is not the same as leaving the options alone: untouched options carry the single
  // integer -1, so the list has to be emptied explicitly to reach this case.
  options.generic.clear();
  auto handle = OpenOrFail(options);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->Instance().generic, nullptr);
  EXPECT_EQ(fake_->num_generic_at_open, 0);
}

TEST_F(HostDriverTest, OpenRawUsesTheBlockAsGiven) {
  Register();
  AcqOpenParams params{};
  params.image_width = 99;
  std::strcpy(params.device, "raw");
  // Declared before the handle, so it is destroyed after it. That order matters because the
  // instance keeps this very array.
  Hcpar generic[2] = {};
  generic[0].par.l = 4;
  generic[0].type = LONG_PAR;
  Herror status = 0;
  auto handle = module_->OpenRaw(params, generic, 2, &status);
  ASSERT_EQ(status, H_MSG_TRUE);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(fake_->params_at_open.image_width, 99);
  EXPECT_STREQ(fake_->params_at_open.device, "raw");
  // Pointer equality: OpenRaw passes the caller's array on without copying it, so the caller must
  // keep it alive while the handle is open.
  EXPECT_EQ(handle->Instance().generic, generic);
  EXPECT_EQ(fake_->num_generic_at_open, 2);
}

TEST_F(HostDriverTest, FailedOpensLeaveNoHandleAndAnEmptyCell) {
  Register();
  Herror status = 0;
  // The fake's open request now returns a null cell address, and the host has to stop there. Open
  // is never reached, so its call count stays 0.
  fake_->refuse_open_request = true;
  EXPECT_EQ(module_->Open({}, &status), nullptr);
  EXPECT_EQ(status, halcon::kOpenRequestRefused);
  EXPECT_EQ(fake_->open_calls, 0);

  fake_->refuse_open_request = false;
  // This time the cell is granted and Open itself fails. The host stored the record in cell 7
  // before calling Open, so it has to clear the cell again.
  fake_->open_status = 5302;
  EXPECT_EQ(module_->Open({}, &status), nullptr);
  EXPECT_EQ(status, 5302);
  EXPECT_EQ(fake_->open_calls, 1);
  EXPECT_EQ(module_->Class().instance[7], nullptr);
  EXPECT_EQ(fake_->close_calls, 0);  // HALCON does not close a handle that did not open
}

TEST_F(HostDriverTest, OpenBeforeRegistrationFindsNoEntry) {
  // Register is left out on purpose. FGInit has not run, the entries in the class record are still
  // null, and both calls must report that instead of jumping through a null pointer.
  Herror status = 0;
  EXPECT_EQ(module_->Open({}, &status), nullptr);
  EXPECT_EQ(status, halcon::kEntryMissing);
  std::string text;
  EXPECT_EQ(module_->Info(2, &text, nullptr), halcon::kEntryMissing);
}

TEST_F(HostDriverTest, CloseCallsTheEntryAndClearsTheCell) {
  Register();
  auto handle = OpenOrFail();
  ASSERT_NE(handle, nullptr);
  // Taken before Close and used afterwards only as an address to compare, never dereferenced.
  AcqInstance *inst = &handle->Instance();
  fake_->close_status = 5302;
  EXPECT_EQ(handle->Close(), 5302);  // the module's answer, and the handle is gone anyway
  EXPECT_EQ(fake_->closed, inst);
  EXPECT_EQ(module_->Class().instance[7], nullptr);
  EXPECT_FALSE(handle->IsOpen());
  // A closed handle answers by itself. The module sees neither the second Close nor the Grab, so
  // close_calls is still 1 at the end.
  EXPECT_EQ(handle->Close(), halcon::kHandleNotOpen);
  EXPECT_EQ(handle->Grab(nullptr), halcon::kHandleNotOpen);
  EXPECT_EQ(fake_->close_calls, 1);
}

TEST_F(HostDriverTest, DestroyingAnOpenHandleClosesIt) {
  Register();
  auto handle = OpenOrFail();
  ASSERT_NE(handle, nullptr);
  // Destruction goes through the same entry as an explicit Close and also empties the cell.
  handle.reset();
  EXPECT_EQ(fake_->close_calls, 1);
  EXPECT_EQ(module_->Class().instance[7], nullptr);
}

TEST_F(HostDriverTest, GrabCopiesTheImagesAndReleasesThePixels) {
  struct Case {
    int32_t images, kind;
    size_t bytes_per_pixel;
    uint8_t bits;
  };
  Register();
  auto handle = OpenOrFail();
  ASSERT_NE(handle, nullptr);
  for (const Case c : {Case{1, BYTE_IMAGE, 1, 8}, Case{3, BYTE_IMAGE, 1, 8}, Case{1, UINT2_IMAGE, 2, 16}}) {
    // Packs both inputs into one number for the failure message: three images of kind k read as
    // 30000 + k.
    SCOPED_TRACE(c.images * 10000 + c.kind);
    fake_->grab_images = c.images;
    fake_->grab_kind = c.kind;
    std::vector<halcon::Image> images;
    ASSERT_EQ(handle->Grab(&images), H_MSG_TRUE);
    ASSERT_EQ(images.size(), size_t(c.images));
    for (int32_t i = 0; i < c.images; ++i) {
      EXPECT_EQ(images[i].kind, c.kind);
      EXPECT_EQ(images[i].width, 4);
      EXPECT_EQ(images[i].height, 3);
      EXPECT_EQ(images[i].num_bits, c.bits);
      // 4 x 3 gives 12 pixels, so 12 bytes for BYTE_IMAGE and 24 for UINT2_IMAGE.
      ASSERT_EQ(images[i].bytes.size(), 12 * c.bytes_per_pixel);
      // The fake writes image number times 100 plus the byte index, so byte 5 of image 2 is 205.
      // Images in the wrong order or bytes shifted by one would not match.
      for (size_t b = 0; b < images[i].bytes.size(); ++b) EXPECT_EQ(images[i].bytes[b], uint8_t(i * 100 + b));
    }
    // The vector owns copies of the pixels, so the host's images must already be released when
    // Grab returns.
    EXPECT_EQ(halcon::LiveImageCount(), base_images_);
  }
}

TEST_F(HostDriverTest, AsynchronousGrabPassesTheDelay) {
  Register();
  auto handle = OpenOrFail();
  ASSERT_NE(handle, nullptr);
  // Both delays have exact binary forms and arrive as doubles, so plain equality suffices. The
  // negative one shows that the host passes the sign on and does not clamp it.
  EXPECT_EQ(handle->GrabStart(12.5), H_MSG_TRUE);
  EXPECT_EQ(fake_->last_delay, 12.5);
  std::vector<halcon::Image> images;
  EXPECT_EQ(handle->GrabAsync(-1.0, &images), H_MSG_TRUE);
  EXPECT_EQ(fake_->last_delay, -1.0);
  EXPECT_EQ(images.size(), 1u);
  EXPECT_EQ(halcon::LiveImageCount(), base_images_);
}

TEST_F(HostDriverTest, FailedGrabReturnsTheStatusAndStillReleasesWhatWasMade) {
  Register();
  auto handle = OpenOrFail();
  ASSERT_NE(handle, nullptr);
  fake_->grab_images = 3;
  fake_->grab_status = 5322;
  // Starts with two entries so that the empty result proves a failed grab clears the caller's
  // vector. The fake applies grab_status after making its three images, so there are real images
  // to release.
  std::vector<halcon::Image> images(2);
  EXPECT_EQ(handle->Grab(&images), 5322);
  EXPECT_TRUE(images.empty());
  EXPECT_EQ(halcon::LiveImageCount(), base_images_);

  // An image the host refuses: the module's answer comes back.
  fake_->grab_status = 0;
  // The count starts at this call, not at the three images made above: the first new image
  // succeeds and the second is refused.
  halcon::FailNewImage(2);
  // The fake has already announced three images but made one. The host must release that one and
  // not trust the count for the other two.
  EXPECT_EQ(handle->Grab(&images), 6001);
  EXPECT_EQ(halcon::LiveImageCount(), base_images_);
}

TEST_F(HostDriverTest, RawGrabKeepsTheImagesUntilReleased) {
  Register();
  auto handle = OpenOrFail();
  ASSERT_NE(handle, nullptr);
  fake_->grab_images = 3;
  AcqImage images[3];
  int32_t count = 0;
  ASSERT_EQ(handle->GrabRaw(images, &count), H_MSG_TRUE);
  EXPECT_EQ(count, 3);
  // Unlike Grab, GrabRaw leaves the images alive. The caller has to hand them back through
  // ReleaseImages, or TearDown reports three leaked images.
  EXPECT_EQ(halcon::LiveImageCount(), base_images_ + 3);
  // Image 2, byte 1: 2 * 100 + 1 = 201.
  EXPECT_EQ(images[2].pixel.b[1], 201);
  handle->ReleaseImages(images, count);
  EXPECT_EQ(halcon::LiveImageCount(), base_images_);
}

TEST_F(HostDriverTest, ParametersGoThroughTheEntries) {
  Register();
  auto handle = OpenOrFail();
  ASSERT_NE(handle, nullptr);

  EXPECT_EQ(handle->SetParam("ExposureTime", halcon::Value::Real(1500.0)), H_MSG_TRUE);
  EXPECT_STREQ(fake_->last_param_name, "ExposureTime");
  EXPECT_EQ(halcon::Value::FromHcpar(fake_->last_param_value), halcon::Value::Real(1500.0));
  EXPECT_EQ(handle->SetParam("TriggerMode", halcon::Value::Str("software")), H_MSG_TRUE);
  EXPECT_EQ(fake_->last_param_value.type, STRING_PAR);
  EXPECT_STREQ(fake_->last_param_text, "software");

  struct Case {
    int32_t answered;
    size_t copied;
  };
  // The pairs are the count the module claims and the number of values the caller should get. The
  // buffer holds 8 records, so a claim of 50 is cut to 8, and a negative claim of -3 counts as
  // none.
  for (const Case c : {Case{0, 0}, Case{2, 2}, Case{8, 8}, Case{50, 8}, Case{-3, 0}}) {
    SCOPED_TRACE(c.answered);
    fake_->get_num_values = c.answered;
    // The 77 must vanish: GetParam replaces the contents and does not append, even when the answer
    // is empty.
    std::vector<halcon::Value> values{halcon::Value::Int(77)};
    ASSERT_EQ(handle->GetParam("Gain", &values), H_MSG_TRUE);
    EXPECT_TRUE(fake_->get_values_were_zero);
    ASSERT_EQ(values.size(), c.copied);
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i], halcon::Value::Int(int64_t(1000 + i)));
  }
}

TEST_F(HostDriverTest, MissingEntriesAreReportedNotCalled) {
  // FGInit reads this switch, so setting it after Register would have no effect.
  fake_->leave_reserved1_empty = true;
  Register();
  auto handle = OpenOrFail();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->Reserved1(), halcon::kEntryMissing);
  EXPECT_EQ(handle->Reserved2(), H_MSG_TRUE);
  EXPECT_EQ(handle->GrabData(), halcon::kEntryMissing);  // the fake leaves the data grabs empty
  int32_t num = -1;
  // FGInit assigns no GetLut entry either, so the null from the host's cleared record is what gets
  // reported.
  EXPECT_EQ(handle->GetLut(&num), halcon::kEntryMissing);
}

TEST_F(HostDriverTest, InfoCopiesTheAnswerAndFreesTheArray) {
  Register();
  fake_->info_num_values = 3;
  std::string text;
  std::vector<halcon::Value> values;
  ASSERT_EQ(module_->Info(12, &text, &values), H_MSG_TRUE);
  EXPECT_EQ(fake_->info_query, 12);
  EXPECT_EQ(text, "fake information");
  // The fake alternates kinds: index 0 gives 10 * 0 = 0, index 1 the text, index 2 gives 10 * 2 =
  // 20.
  EXPECT_EQ(values,
            (std::vector<halcon::Value>{halcon::Value::Int(0), halcon::Value::Str("fake"), halcon::Value::Int(20)}));
  const auto frees = halcon::FreeLog();
  ASSERT_EQ(frees.size(), 1u);
  // The freed block is compared by address alone. This shows the host released the array the
  // module allocated, and not some copy of it.
  EXPECT_EQ(frees[0].pointer, fake_->info_values);
  EXPECT_EQ(frees[0].status, H_MSG_TRUE);
  EXPECT_EQ(halcon::LiveAllocationCount(), base_allocations_);

  // No array: nothing to free.
  fake_->info_num_values = 0;
  ASSERT_EQ(module_->Info(2, &text, &values), H_MSG_TRUE);
  EXPECT_TRUE(values.empty());
  // Still the one free from the first query, so a null array causes no extra call.
  EXPECT_EQ(halcon::FreeCalls(), 1u);
}

TEST_F(HostDriverTest, RawInfoHandsTheArrayToTheCaller) {
  Register();
  fake_->info_num_values = 2;
  const char *text = nullptr;
  Hcpar *values = nullptr;
  int32_t num = 0;
  ASSERT_EQ(module_->InfoRaw(4, &text, &values, &num), H_MSG_TRUE);
  EXPECT_EQ(num, 2);
  ASSERT_NE(values, nullptr);
  // One block holds both values, hence one more allocation. The caller owns it until
  // ReleaseInfoValues.
  EXPECT_EQ(halcon::LiveAllocationCount(), base_allocations_ + 1);
  module_->ReleaseInfoValues(values);
  EXPECT_EQ(halcon::LiveAllocationCount(), base_allocations_);
}

}  // namespace
