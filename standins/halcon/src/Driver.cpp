// The host driver: plays HALCON's part with an interface module. It loads the
// module, registers it with a zeroed class record, makes one AcqInstance per
// handle and calls the class record's entries the way HALCON's operators do
// (open_framegrabber, grab_image, set/get_framegrabber_param, info_framegrabber,
// close_framegrabber). Nothing thrown inside the driver escapes it.
//
// Threads, as HALCON runs the operators: open (open request and open as one
// step), close and the information query are exclusive and block one another
// through the module's one lock; grabs, grab start and the parameter calls
// take no lock, so that different handles run them in parallel with each
// other and with the exclusive group. Calls on one handle are the caller's to
// order, as with a HALCON handle shared between threads.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>

#include "HostState.h"
#include "Library.h"
#include "halcon/HostErrors.h"

namespace halcon {
namespace {

constexpr int32_t kMaxGrabImages = 3;
constexpr int32_t kMaxParamValues = 8;
constexpr int32_t kLutCapacity = 4096;

// The host's own release function of an instance record (HALCON's frees the
// record's auxiliary image); the stand-in's never runs, it only marks the field.
void ReleaseInstanceImage(void *) {}

// The host's default generic list: one integer -1, as HALCON's default of
// the generic open parameter.
Hcpar g_HostDefaultGeneric[1] = {{{-1}, LONG_PAR}};

// Fills the host-only fields of a new class record with recognisable bytes,
// as a real host has its own data there, and leaves the fields the module
// fills cleared.
void FillClassHostFields(AcqClass *cls, void *library) {
  std::memset(static_cast<void *>(cls), kHostFieldByte, sizeof *cls);
  std::memset(cls->name, 0, sizeof cls->name);
  std::memcpy(cls->name, kHostInterfaceName, std::strlen(kHostInterfaceName));
  std::memset(cls->name + std::strlen(kHostInterfaceName) + 1, kHostFieldByte,
              sizeof cls->name - std::strlen(kHostInterfaceName) - 1);
  cls->library_handle = library;
  cls->interface_flags = kHostInterfaceFlags;
  cls->interface_version = 0;
  cls->interface_available = false;
  cls->current_instances = 0;
  cls->num_instances = 0;
  std::memset(static_cast<void *>(cls->instance), 0, sizeof cls->instance);
  std::memset(static_cast<void *>(&cls->OpenRequest), 0,
              offsetof(AcqClass, defaults) - offsetof(AcqClass, OpenRequest));
  std::memset(static_cast<void *>(&cls->defaults), 0, sizeof cls->defaults);
  cls->default_generic = g_HostDefaultGeneric;
  cls->num_default_generic = 1;
  for (std::size_t i = 0; i < kClassReservedWords; ++i)
    cls->reserved[i] = reinterpret_cast<void *>(kHostReservedWord + i);
}

// Fills a new instance record: recognisable bytes everywhere, the host's own
// fields set as HALCON sets them; the driver writes the open parameters and
// the generic list before the open request.
void FillInstanceHostFields(AcqInstance *inst, AcqImage *host_image) {
  std::memset(static_cast<void *>(inst), kHostFieldByte, sizeof *inst);
  inst->host_image = host_image;
  inst->currInst = nullptr;
  inst->host_own_alloc = true;
  inst->host_release = ReleaseInstanceImage;
}

// Copies a text into a fixed field, cut to fit and always terminated.
void CopyText(char (&field)[kTextFieldSize], const std::string &text) {
  const std::size_t length = std::min(text.size(), kTextFieldSize - 1);
  std::memcpy(field, text.data(), length);
  std::memset(field + length, 0, kTextFieldSize - length);
}

// The text of a fixed field, which need not be terminated.
std::string FieldText(const char (&field)[kTextFieldSize]) {
  std::size_t length = 0;
  while (length < kTextFieldSize && field[length] != '\0') ++length;
  return std::string(field, length);
}

// Runs a driver step; a failure of the driver's own memory becomes a status.
template <typename Step>
Herror Guarded(Step step) noexcept {
  try {
    return step();
  } catch (...) {
    return kDriverOutOfMemory;
  }
}

// A host value converted for the module; `text` keeps a string value alive.
struct OwnedPar {
  Hcpar par{};
  std::unique_ptr<char[]> text;
};

OwnedPar ToHcpar(const Value &value) {
  OwnedPar owned;
  owned.par.type = value.type;
  if (value.type == DOUBLE_PAR) {
    owned.par.par.d = value.d;
  } else if (value.type == STRING_PAR) {
    owned.text.reset(new char[value.s.size() + 1]);
    std::memcpy(owned.text.get(), value.s.c_str(), value.s.size() + 1);
    owned.par.par.s = owned.text.get();
  } else {
    owned.par.par.l = value.l;
  }
  return owned;
}

// Copies the module's images out of the host's pixel memory.
void CopyImages(const AcqImage *raw, int32_t count, std::vector<Image> *images) {
  count = std::clamp(count, 0, kMaxGrabImages);
  for (int32_t i = 0; i < count; ++i) {
    Image image;
    image.kind = raw[i].kind;
    image.width = raw[i].width;
    image.height = raw[i].height;
    image.num_bits = static_cast<uint8_t>(raw[i].pixel.u.num_bits);
    if (raw[i].pixel.b != nullptr && image.width > 0 && image.height > 0) {
      const std::size_t bytes_per_pixel = image.kind == UINT2_IMAGE ? 2 : 1;
      std::size_t bytes = std::size_t(image.width) * std::size_t(image.height) * bytes_per_pixel;
      // Never read past the block the host made, whatever the record says.
      bytes = std::min(bytes, detail::PixelBlockBytes(raw[i].pixel.b));
      image.bytes.assign(raw[i].pixel.b, raw[i].pixel.b + bytes);
    }
    images->push_back(std::move(image));
  }
}

}  // namespace

// One handle's state: the host record the module sees (with the host's tail),
// the generic list and its texts, kept for the handle's life, and the cell the
// open request handed out.
struct Handle::Impl {
  Module *module = nullptr;
  std::unique_ptr<AcqInstance> box;
  AcqInstance as_made{};  // the record as the host filled it, before the open request
  AcqImage host_image{};  // the host's auxiliary image the record points at
  std::vector<Hcpar> generic;
  std::vector<std::unique_ptr<char[]>> generic_texts;
  AcqInstance **cell = nullptr;
  bool open = false;

  // Calls one of the class record's handle entries, once the handle is open
  // and the module has filled the entry.
  template <typename Entry, typename... Args>
  Herror Call(Entry AcqClass::*entry, Args... args) {
    if (!open) return kHandleNotOpen;
    const Entry function = module->Class().*entry;
    if (function == nullptr) return kEntryMissing;
    return function(module->Proc(), box.get(), args...);
  }
};

// ------------------------------------------------------------------ Module

struct Module::Impl {
  void *library = nullptr;
  FgInitFn init = nullptr;
  std::unique_ptr<AcqClass> box;
  AcqClass as_made{};    // the record as the host filled it, before FGInit
  std::mutex exclusive;  // held by open, close and the information query
};

Module::Module() : impl_(new Impl) {}

Module::~Module() {
  detail::CloseLibrary(impl_->library);
}

std::unique_ptr<Module> Module::Load(const std::string &path, std::string *error) {
  try {
    std::unique_ptr<Module> module(new Module);
    module->impl_->box.reset(new AcqClass{});
    void *library = detail::OpenLibrary(path, error);
    if (library == nullptr) return nullptr;
    module->impl_->library = library;
    FillClassHostFields(module->impl_->box.get(), library);
    module->impl_->as_made = *module->impl_->box;
    module->impl_->init = reinterpret_cast<FgInitFn>(detail::FindSymbol(library, "FGInit"));
    if (module->impl_->init == nullptr) {
      if (error != nullptr) *error = path + " has no FGInit";
      return nullptr;  // the destructor unloads it
    }
    return module;
  } catch (...) {
    if (error != nullptr) *error = "out of memory loading " + path;
    return nullptr;
  }
}

Herror Module::Init() {
  return impl_->init(Proc(), impl_->box.get());
}

AcqClass &Module::Class() {
  return *impl_->box;
}

const AcqClass &Module::ClassAsMade() const {
  return impl_->as_made;
}

Hproc_handle Module::Proc() const {
  return impl_.get();
}

void *Module::Library() const {
  return impl_->library;
}

Herror Module::InfoRaw(int32_t query, const char **text, Hcpar **values, int32_t *num_values) {
  std::lock_guard<std::mutex> lock(impl_->exclusive);
  return InfoUnlocked(query, text, values, num_values);
}

Herror Module::InfoUnlocked(int32_t query, const char **text, Hcpar **values, int32_t *num_values) {
  const char *unused_text = nullptr;
  Hcpar *unused_values = nullptr;
  int32_t unused_num = 0;
  if (text == nullptr) text = &unused_text;
  if (values == nullptr) values = &unused_values;
  if (num_values == nullptr) num_values = &unused_num;
  *text = nullptr;
  *values = nullptr;
  *num_values = 0;
  if (Class().Info == nullptr) return kEntryMissing;
  char *answered = nullptr;
  const Herror status = Class().Info(Proc(), query, &answered, values, num_values);
  *text = answered;
  if (values == &unused_values) ReleaseInfoValues(unused_values);
  return status;
}

void Module::ReleaseInfoValues(Hcpar *values) {
  if (values != nullptr) HXFree(Proc(), values);
}

Herror Module::Info(int32_t query, std::string *text, std::vector<Value> *values) {
  if (text != nullptr) text->clear();
  if (values != nullptr) values->clear();
  const char *raw_text = nullptr;
  Hcpar *raw_values = nullptr;
  int32_t num_values = 0;
  // The answer's texts may be the module's buffers, which the next query
  // rewrites: they are copied before the lock is given up.
  std::lock_guard<std::mutex> lock(impl_->exclusive);
  const Herror status = InfoUnlocked(query, &raw_text, &raw_values, &num_values);
  const Herror copied = Guarded([&] {
    if (text != nullptr && raw_text != nullptr) *text = raw_text;
    if (values != nullptr && raw_values != nullptr)
      for (int32_t i = 0; i < num_values; ++i) values->push_back(Value::FromHcpar(raw_values[i]));
    return H_MSG_TRUE;
  });
  ReleaseInfoValues(raw_values);
  return copied != H_MSG_TRUE ? copied : status;
}

Herror Module::OpenInto(Handle &handle, const AcqOpenParams &params, Hcpar *generic, int32_t num_generic) {
  AcqClass &cls = Class();
  AcqInstance &inst = *handle.impl_->box;
  inst.open = params;
  inst.generic = generic;
  inst.num_generic = num_generic;
  inst.fgclass = &cls;
  handle.impl_->as_made = inst;
  if (cls.OpenRequest == nullptr || cls.Open == nullptr) return kEntryMissing;
  std::lock_guard<std::mutex> lock(impl_->exclusive);
  AcqInstance **cell = cls.OpenRequest(Proc(), &inst);
  if (cell == nullptr) return kOpenRequestRefused;
  *cell = &inst;
  const Herror status = cls.Open(Proc(), &inst);
  if (status != H_MSG_TRUE) {
    *cell = nullptr;
    return status;
  }
  handle.impl_->cell = cell;
  handle.impl_->open = true;
  return H_MSG_TRUE;
}

// ------------------------------------------------------------------ Handle

Handle::Handle(Module &module) : impl_(new Impl) {
  impl_->module = &module;
  impl_->box.reset(new AcqInstance{});
  FillInstanceHostFields(impl_->box.get(), &impl_->host_image);
}

std::unique_ptr<Handle> Module::Open(const OpenOptions &options, Herror *status) {
  Herror unused = 0;
  if (status == nullptr) status = &unused;
  try {
    const AcqOpenParams &d = Class().defaults;
    auto params = std::make_unique<AcqOpenParams>(d);
    // Texts are copied bounded and terminated, whether they come from the
    // defaults block (the module's) or from the caller.
    CopyText(params->color_space, options.color_space ? *options.color_space : FieldText(d.color_space));
    CopyText(params->camera_type, options.camera_type ? *options.camera_type : FieldText(d.camera_type));
    CopyText(params->device, options.device ? *options.device : FieldText(d.device));
    params->horizontal_resolution = options.horizontal_resolution.value_or(d.horizontal_resolution);
    params->vertical_resolution = options.vertical_resolution.value_or(d.vertical_resolution);
    params->image_width = options.image_width.value_or(d.image_width);
    params->image_height = options.image_height.value_or(d.image_height);
    params->start_row = options.start_row.value_or(d.start_row);
    params->start_col = options.start_col.value_or(d.start_col);
    params->field = options.field.value_or(d.field);
    params->bits_per_channel = options.bits_per_channel.value_or(d.bits_per_channel);
    params->gain = options.gain.value_or(d.gain);
    params->external_trigger =
        options.external_trigger ? uint8_t(*options.external_trigger ? 1 : 0) : d.external_trigger;
    params->port = options.port.value_or(d.port);
    params->line_in = options.line_in.value_or(d.line_in);

    std::unique_ptr<Handle> handle(new Handle(*this));
    for (const Value &value : options.generic) {
      OwnedPar owned = ToHcpar(value);
      handle->impl_->generic.push_back(owned.par);
      if (owned.text) handle->impl_->generic_texts.push_back(std::move(owned.text));
    }
    Hcpar *generic = handle->impl_->generic.empty() ? nullptr : handle->impl_->generic.data();
    *status = OpenInto(*handle, *params, generic, static_cast<int32_t>(handle->impl_->generic.size()));
    if (*status != H_MSG_TRUE) return nullptr;
    return handle;
  } catch (...) {
    *status = kDriverOutOfMemory;
    return nullptr;
  }
}

std::unique_ptr<Handle> Module::OpenRaw(const AcqOpenParams &params, const Hcpar *generic, int32_t num_generic,
                                        Herror *status) {
  Herror unused = 0;
  if (status == nullptr) status = &unused;
  try {
    std::unique_ptr<Handle> handle(new Handle(*this));
    *status = OpenInto(*handle, params, const_cast<Hcpar *>(generic), num_generic);
    if (*status != H_MSG_TRUE) return nullptr;
    return handle;
  } catch (...) {
    *status = kDriverOutOfMemory;
    return nullptr;
  }
}

Handle::~Handle() {
  if (impl_->open) Close();
}

AcqInstance &Handle::Instance() {
  return *impl_->box;
}

const AcqInstance &Handle::InstanceAsMade() const {
  return impl_->as_made;
}

bool Handle::IsOpen() const {
  return impl_->open;
}

Herror Handle::Close() {
  if (!impl_->open) return kHandleNotOpen;
  AcqClass &cls = impl_->module->Class();
  if (cls.Close == nullptr) return kEntryMissing;
  std::lock_guard<std::mutex> lock(impl_->module->impl_->exclusive);
  const Herror status = cls.Close(impl_->module->Proc(), impl_->box.get());
  // HALCON drops the handle whatever close answers.
  *impl_->cell = nullptr;
  impl_->cell = nullptr;
  impl_->open = false;
  return status;
}

namespace {

// A grab entry's call with the host's three image records and the count
// cleared first; `call` runs the entry.
template <typename Call>
Herror GrabIntoRecords(AcqImage *images, int32_t *num_images, Call call) {
  if (images == nullptr || num_images == nullptr) return kDriverOutOfMemory;
  std::memset(static_cast<void *>(images), 0, sizeof(AcqImage) * kMaxGrabImages);
  *num_images = 0;
  return call();
}

// A grab into copied images: `grab` fills the host's records, which are
// released again whatever it answers.
template <typename RawGrab>
Herror GrabCopies(Handle &handle, std::vector<Image> *images, RawGrab grab) {
  if (images != nullptr) images->clear();
  AcqImage raw[kMaxGrabImages];
  int32_t count = 0;
  const Herror status = grab(raw, &count);
  Herror copied = H_MSG_TRUE;
  if (status == H_MSG_TRUE && images != nullptr)
    copied = Guarded([&] {
      CopyImages(raw, count, images);
      return H_MSG_TRUE;
    });
  // Images a failed grab made are the host's too: release all three records.
  handle.ReleaseImages(raw, kMaxGrabImages);
  return copied != H_MSG_TRUE ? copied : status;
}

}  // namespace

Herror Handle::GrabRaw(AcqImage *images, int32_t *num_images) {
  return GrabIntoRecords(images, num_images, [&] { return impl_->Call(&AcqClass::Grab, images, num_images); });
}

Herror Handle::GrabAsyncRaw(double max_delay, AcqImage *images, int32_t *num_images) {
  return GrabIntoRecords(images, num_images,
                         [&] { return impl_->Call(&AcqClass::GrabAsync, max_delay, images, num_images); });
}

void Handle::ReleaseImages(AcqImage *images, int32_t num_images) {
  if (images == nullptr) return;
  for (int32_t i = 0; i < std::min(num_images, kMaxGrabImages); ++i) ReleaseImage(&images[i]);
}

Herror Handle::Grab(std::vector<Image> *images) {
  return GrabCopies(*this, images, [this](AcqImage *raw, int32_t *count) { return GrabRaw(raw, count); });
}

Herror Handle::GrabAsync(double max_delay, std::vector<Image> *images) {
  return GrabCopies(*this, images,
                    [this, max_delay](AcqImage *raw, int32_t *count) { return GrabAsyncRaw(max_delay, raw, count); });
}

Herror Handle::GrabStart(double max_delay) {
  return impl_->Call(&AcqClass::GrabStartAsync, max_delay);
}

namespace {

// The data grab's result places: the module is not expected to use them, but
// they are real storage so a write cannot hurt the host.
struct DataGrabResults {
  AcqImage *image = nullptr;
  int32_t *num_channel = nullptr;
  int32_t num_image = 0;
  void **region = nullptr;
  int32_t num_region = 0;
  void **contour = nullptr;
  int32_t num_contour = 0;
  Hcpar *data = nullptr;
  int32_t num_data = 0;
};

// A name as the host passes it: a text of its own, not a constant.
std::vector<char> NameBuffer(const char *name) {
  if (name == nullptr) return {};
  return std::vector<char>(name, name + std::strlen(name) + 1);
}

char *NameArgument(std::vector<char> &buffer) {
  return buffer.empty() ? nullptr : buffer.data();
}

}  // namespace

Herror Handle::GrabData() {
  DataGrabResults r;
  return impl_->Call(&AcqClass::GrabData, &r.image, &r.num_channel, &r.num_image, &r.region, &r.num_region, &r.contour,
                     &r.num_contour, &r.data, &r.num_data);
}

Herror Handle::GrabDataAsync(double max_delay) {
  DataGrabResults r;
  return impl_->Call(&AcqClass::GrabDataAsync, max_delay, &r.image, &r.num_channel, &r.num_image, &r.region,
                     &r.num_region, &r.contour, &r.num_contour, &r.data, &r.num_data);
}

Herror Handle::SetParamRaw(const char *name, Hcpar *value, int32_t num_values) {
  return Guarded([&] {
    std::vector<char> buffer = NameBuffer(name);
    return impl_->Call(&AcqClass::SetParam, NameArgument(buffer), value, num_values);
  });
}

Herror Handle::SetParam(const std::string &name, const Value &value) {
  return Guarded([&] {
    OwnedPar owned = ToHcpar(value);
    return SetParamRaw(name.c_str(), &owned.par);
  });
}

Herror Handle::GetParamRaw(const char *name, Hcpar *values, int32_t *num_values) {
  if (values == nullptr || num_values == nullptr) return kDriverOutOfMemory;
  std::memset(static_cast<void *>(values), 0, sizeof(Hcpar) * kMaxParamValues);
  *num_values = 0;
  return Guarded([&] {
    std::vector<char> buffer = NameBuffer(name);
    return impl_->Call(&AcqClass::GetParam, NameArgument(buffer), values, num_values);
  });
}

namespace {

// The general open parameters the host answers from the instance record
// itself when the interface does not know them.
std::optional<Value> GeneralParameter(const AcqInstance &record, const std::string &name) {
  const AcqOpenParams &p = record.open;
  const std::pair<const char *, int32_t> integers[] = {
      {"horizontal_resolution", p.horizontal_resolution},
      {"vertical_resolution", p.vertical_resolution},
      {"image_width", p.image_width},
      {"image_height", p.image_height},
      {"start_row", p.start_row},
      {"start_column", p.start_col},
      {"field", p.field},
      {"bits_per_channel", p.bits_per_channel},
      {"port", p.port},
      {"line_in", p.line_in},
  };
  for (const auto &[general, value] : integers)
    if (name == general) return Value::Int(value);
  if (name == "external_trigger") return Value::Str(p.external_trigger ? "true" : "false");
  if (name == "color_space") return Value::Str(FieldText(p.color_space));
  if (name == "camera_type") return Value::Str(FieldText(p.camera_type));
  if (name == "device") return Value::Str(FieldText(p.device));
  return std::nullopt;
}

}  // namespace

Herror Handle::GetParam(const std::string &name, std::vector<Value> *values) {
  if (values != nullptr) values->clear();
  Hcpar raw[kMaxParamValues];
  int32_t count = 0;
  const Herror status = GetParamRaw(name.c_str(), raw, &count);
  if (status == tb::kErrUnknownParam && impl_->open) {
    // As HALCON does for the general parameters of open_framegrabber.
    return Guarded([&] {
      const std::optional<Value> general = GeneralParameter(*impl_->box, name);
      if (!general) return status;
      if (values != nullptr) values->push_back(*general);
      return H_MSG_TRUE;
    });
  }
  if (status != H_MSG_TRUE || values == nullptr) return status;
  return Guarded([&] {
    for (int32_t i = 0; i < std::clamp(count, 0, kMaxParamValues); ++i) values->push_back(Value::FromHcpar(raw[i]));
    return status;
  });
}

Herror Handle::SetLut(int64_t *red, int64_t *green, int64_t *blue, int32_t num) {
  return impl_->Call(&AcqClass::SetLut, red, green, blue, num);
}

Herror Handle::GetLut(int32_t *num) {
  int32_t unused = 0;
  if (num == nullptr) num = &unused;
  *num = 0;
  std::vector<int64_t> tables(3 * kLutCapacity, 0);
  return impl_->Call(&AcqClass::GetLut, tables.data(), tables.data() + kLutCapacity, tables.data() + 2 * kLutCapacity,
                     num);
}

Herror Handle::Reserved1() {
  char type[] = "callback";
  return impl_->Call(&AcqClass::Reserved1, type, nullptr, nullptr);
}

Herror Handle::Reserved2() {
  char type[] = "callback";
  void *function = nullptr;
  void *context = nullptr;
  return impl_->Call(&AcqClass::Reserved2, type, &function, &context);
}

}  // namespace halcon
