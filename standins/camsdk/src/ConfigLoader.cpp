#include "ConfigLoader.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "JsonLines.h"

namespace tbsim {
namespace {

using nlohmann::json;

// A configuration error found after parsing: the field and what is wrong.
struct FieldError {
  // Path from the root, as in "cameras[0].gain.max"; empty for the root itself. It must be spelled
  // as ScanJsonPaths spells it, or the line cannot be looked up.
  std::string path;
  std::string what;
};

// Null means the field is absent. A field written as JSON null is present, so it fails the
// getters' type checks instead of taking the fallback. The pointer refers into the document and
// lives only as long as it does.
const json *Member(const json &object, const char *name) {
  auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

std::string Join(const std::string &path, const std::string &name) {
  return path.empty() ? name : path + "." + name;
}

// Refuses any key outside the list, so a misspelt field is reported rather than silently leaving
// its default in force. A new field must be added to the caller's list as well as read.
void CheckKnown(const json &object, const std::string &path, const std::set<std::string> &known) {
  for (auto it = object.begin(); it != object.end(); ++it)
    if (!known.count(it.key())) throw FieldError{Join(path, it.key()), "unknown field"};
}

std::string GetText(const json &object, const std::string &path, const char *name, size_t max_length,
                    const std::string &fallback) {
  const json *v = Member(object, name);
  if (!v) return fallback;
  if (!v->is_string()) throw FieldError{Join(path, name), "expected a text"};
  std::string s = v->get<std::string>();
  // The limit counts bytes, not characters, so a UTF-8 text with accented letters reaches it
  // sooner.
  if (s.size() > max_length)
    throw FieldError{Join(path, name), "text longer than " + std::to_string(max_length) + " bytes"};
  return s;
}

int64_t GetInt(const json &object, const std::string &path, const char *name, int64_t lo, int64_t hi,
               int64_t fallback) {
  const json *v = Member(object, name);
  if (!v) return fallback;
  // A number written with a fraction or exponent, such as 5.0, is not an integer here. Both bounds
  // are inclusive, and the fallback is returned without a range check.
  if (!v->is_number_integer()) throw FieldError{Join(path, name), "expected an integer"};
  const int64_t n = v->get<int64_t>();
  if (n < lo || n > hi)
    throw FieldError{Join(path, name),
                     "value " + std::to_string(n) + " outside " + std::to_string(lo) + " to " + std::to_string(hi)};
  return n;
}

double GetReal(const json &object, const std::string &path, const char *name, double lo, double hi, double fallback) {
  const json *v = Member(object, name);
  if (!v) return fallback;
  if (!v->is_number()) throw FieldError{Join(path, name), "expected a number"};
  const double d = v->get<double>();
  // Written as a negated test so that a NaN, which fails every comparison, would be refused too.
  if (!(d >= lo && d <= hi)) {
    char text[160];
    std::snprintf(text, sizeof text, "value %g outside %g to %g", d, lo, hi);
    throw FieldError{Join(path, name), text};
  }
  return d;
}

bool GetBool(const json &object, const std::string &path, const char *name, bool fallback) {
  const json *v = Member(object, name);
  if (!v) return fallback;
  if (!v->is_boolean()) throw FieldError{Join(path, name), "expected true or false"};
  return v->get<bool>();
}

const json *GetObject(const json &object, const std::string &path, const char *name) {
  const json *v = Member(object, name);
  if (v && !v->is_object()) throw FieldError{Join(path, name), "expected an object"};
  return v;
}

// Faults are booleans or integers; see CameraFaults.
void ReadFaults(const json &faults, const std::string &path, CameraFaults *f) {
  CheckKnown(
      faults, path,
      {"init_fails", "busy", "no_frames", "disconnect_after", "late_ms", "head_width", "head_height", "zero_delay"});
  // Each current value is passed as its own fallback, so switches inherited from the template
  // survive unless this object names them.
  f->init_fails = GetBool(faults, path, "init_fails", f->init_fails);
  f->busy = GetBool(faults, path, "busy", f->busy);
  f->no_frames = GetBool(faults, path, "no_frames", f->no_frames);
  f->disconnect_after = GetInt(faults, path, "disconnect_after", -1, INT32_MAX, f->disconnect_after);
  f->late_ms = GetInt(faults, path, "late_ms", 0, 600000, f->late_ms);
  f->head_width = GetInt(faults, path, "head_width", 0, 65535, f->head_width);
  f->head_height = GetInt(faults, path, "head_height", 0, 65535, f->head_height);
  f->zero_delay = GetBool(faults, path, "zero_delay", f->zero_delay);
}

// Reads one camera over `base` (the defaults, or the generation template).
CameraDescription ReadCamera(const json &cam, const std::string &path, const CameraDescription &base) {
  if (!cam.is_object()) throw FieldError{path, "expected an object"};
  CheckKnown(
      cam, path,
      {"friendly_name", "product_name", "product_series", "sensor_type",       "serial", "connection", "width",
       "height",        "mono",         "bit_depths",     "trigger_modes",     "fps",    "gain",       "exposure",
       "images",        "image_bits",   "recorded",       "hardware_pulse_ms", "stamp",  "faults"});
  CameraDescription s = base;
  s.friendly_name = GetText(cam, path, "friendly_name", 63, s.friendly_name);
  s.product_name = GetText(cam, path, "product_name", 31, s.product_name);
  s.product_series = GetText(cam, path, "product_series", 31, s.product_series);
  s.sensor_type = GetText(cam, path, "sensor_type", 31, s.sensor_type);
  s.serial = GetText(cam, path, "serial", 31, s.serial);
  s.connection = GetText(cam, path, "connection", 63, s.connection);
  if (s.connection != "USB3" && s.connection.rfind("NET-", 0) != 0)
    throw FieldError{Join(path, "connection"), "expected \"USB3\" or \"NET-1000M-a.b.c.d@e.f.g.h\""};
  s.width = static_cast<int32_t>(GetInt(cam, path, "width", 16, 65536, s.width));
  s.height = static_cast<int32_t>(GetInt(cam, path, "height", 16, 65536, s.height));
  s.mono = GetBool(cam, path, "mono", s.mono);
  // A colour sensor is made of whole 2 x 2 Bayer cells; a mono one of any size.
  if (!s.mono && s.width % 2 != 0) throw FieldError{Join(path, "width"), "must be even on a colour sensor"};
  if (!s.mono && s.height % 2 != 0) throw FieldError{Join(path, "height"), "must be even on a colour sensor"};
  if (const json *depths = Member(cam, "bit_depths")) {
    const std::string p = Join(path, "bit_depths");
    if (!depths->is_array()) throw FieldError{p, "expected a list of bit depths"};
    if (depths->size() > 16) throw FieldError{p, "more than 16 media types"};
    s.bit_depths.clear();
    for (size_t i = 0; i < depths->size(); ++i) {
      const json &d = (*depths)[i];
      const std::string pi = p + "[" + std::to_string(i) + "]";
      if (!d.is_number_integer()) throw FieldError{pi, "expected an integer"};
      const int64_t n = d.get<int64_t>();
      if (n != 8 && n != 10 && n != 12 && n != 14 && n != 16)
        throw FieldError{pi, "bit depth must be 8, 10, 12, 14 or 16"};
      s.bit_depths.push_back(static_cast<int32_t>(n));
    }
  }
  s.trigger_modes = static_cast<int32_t>(GetInt(cam, path, "trigger_modes", 1, 3, s.trigger_modes));
  if (s.trigger_modes == 2) throw FieldError{Join(path, "trigger_modes"), "must be 1 or 3"};
  s.fps = GetReal(cam, path, "fps", 0.01, 10000.0, s.fps);
  if (const json *gain = GetObject(cam, path, "gain")) {
    const std::string p = Join(path, "gain");
    CheckKnown(*gain, p, {"min", "max", "step"});
    s.gain_min = static_cast<int32_t>(GetInt(*gain, p, "min", 0, 1000000, s.gain_min));
    s.gain_max = static_cast<int32_t>(GetInt(*gain, p, "max", 0, 1000000, s.gain_max));
    s.gain_step = static_cast<float>(GetReal(*gain, p, "step", 1e-6, 1000.0, s.gain_step));
    if (s.gain_max < s.gain_min) throw FieldError{Join(p, "max"), "smaller than min"};
  }
  if (const json *exp = GetObject(cam, path, "exposure")) {
    const std::string p = Join(path, "exposure");
    CheckKnown(*exp, p, {"min", "max", "step", "default"});
    s.exposure_min = GetReal(*exp, p, "min", 0.001, 1e9, s.exposure_min);
    s.exposure_max = GetReal(*exp, p, "max", 0.001, 1e9, s.exposure_max);
    s.exposure_step = GetReal(*exp, p, "step", 0.001, 1e9, s.exposure_step);
    s.exposure_default = GetReal(*exp, p, "default", 0.001, 1e9, s.exposure_default);
    if (s.exposure_max < s.exposure_min) throw FieldError{Join(p, "max"), "smaller than min"};
  }
  s.images = GetText(cam, path, "images", 4096, s.images);
  s.image_bits = static_cast<int32_t>(GetInt(cam, path, "image_bits", 8, 16, s.image_bits));
  s.recorded = GetBool(cam, path, "recorded", s.recorded);
  s.hardware_pulse_ms = GetInt(cam, path, "hardware_pulse_ms", 0, 3600000, s.hardware_pulse_ms);
  s.stamp = GetBool(cam, path, "stamp", s.stamp);
  if (const json *faults = GetObject(cam, path, "faults")) ReadFaults(*faults, Join(path, "faults"), &s.faults);
  return s;
}

CameraDescription GeneratedDefaults() {
  CameraDescription s;
  s.product_name = "TB-SIM";
  s.sensor_type = "SIM";
  s.width = 320;
  s.height = 240;
  s.fps = 30.0;
  return s;
}

void ReadRoot(const json &root, SimConfig *config) {
  if (!root.is_object()) throw FieldError{"", "the configuration must be a JSON object"};
  CheckKnown(root, "", {"cameras", "generate", "template", "faults"});
  if (const json *faults = GetObject(root, "", "faults")) {
    CheckKnown(*faults, "faults", {"enumerate_fails"});
    config->enumerate_fails = GetBool(*faults, "faults", "enumerate_fails", false);
  }
  if (const json *cams = Member(root, "cameras")) {
    if (!cams->is_array()) throw FieldError{"cameras", "expected a list of cameras"};
    if (cams->size() > static_cast<size_t>(kMaxCameras)) throw FieldError{"cameras", "more than 256 cameras"};
    const CameraDescription defaults = GeneratedDefaults();
    for (size_t i = 0; i < cams->size(); ++i) {
      const std::string path = "cameras[" + std::to_string(i) + "]";
      CameraDescription s = ReadCamera((*cams)[i], path, defaults);
      if (s.friendly_name.empty()) throw FieldError{path, "friendly_name is required"};
      if (s.serial.empty()) {
        char serial[32];
        std::snprintf(serial, sizeof serial, "SIMCFG%05d", static_cast<int>(i));
        s.serial = serial;
      }
      config->cameras.push_back(s);
    }
  }
  const int64_t generate =
      GetInt(root, "", "generate", 0, kMaxCameras - static_cast<int64_t>(config->cameras.size()), 0);
  if (generate > 0) {
    CameraDescription base = GeneratedDefaults();
    if (const json *tmpl = GetObject(root, "", "template")) base = ReadCamera(*tmpl, "template", base);
    const std::string name = base.friendly_name.empty() ? "SimCam" : base.friendly_name;
    for (int64_t n = 0; n < generate; ++n) {
      CameraDescription s = base;
      char text[64];
      std::snprintf(text, sizeof text, "%s-%03d", name.substr(0, 50).c_str(), static_cast<int>(n));
      s.friendly_name = text;
      std::snprintf(text, sizeof text, "SIMGEN%05d", static_cast<int>(n));
      s.serial = text;
      config->cameras.push_back(s);
    }
  }
}

}  // namespace

bool ParseConfigText(const std::string &text, SimConfig *config, std::string *error) {
  *config = SimConfig{};
  json root;
  try {
    root = json::parse(text);
  } catch (const json::parse_error &e) {
    // The parser counts bytes from 1, so one is taken off to get an offset; the test for 0 keeps
    // the unsigned subtraction from wrapping.
    const JsonPathLines scan = ScanJsonPaths(text, e.byte == 0 ? 0 : e.byte - 1);
    std::string what = e.what();
    // nlohmann's text starts "[json.exception.parse_error.101] parse error at line ..., column ...: "
    const size_t colon = what.find(": ");
    // Drops the library's prefix up to the first ": ", since the message already gives the line.
    if (colon != std::string::npos) what = what.substr(colon + 2);
    *error = "line " + std::to_string(scan.line_at_end) + ": field \"" + scan.path_at_end + "\": " + what;
    return false;
  } catch (const std::exception &e) {
    *error = std::string("line 1: field \"\": ") + e.what();
    return false;
  }
  try {
    // Fills the configuration as it goes, so both handlers below reset it to discard cameras read
    // before the error.
    ReadRoot(root, config);
  } catch (const FieldError &fe) {
    *config = SimConfig{};
    // The parsed document holds no positions, so the whole text is scanned to find the line where
    // the field stands.
    const JsonPathLines scan = ScanJsonPaths(text, text.size());
    *error = "line " + std::to_string(LineOfPath(scan, fe.path)) + ": field \"" + fe.path + "\": " + fe.what;
    return false;
  } catch (const std::exception &e) {
    *config = SimConfig{};
    *error = std::string("line 1: field \"\": ") + e.what();
    return false;
  }
  return true;
}

bool ParseConfigFile(const std::string &path, SimConfig *config, std::string *error) {
  *config = SimConfig{};
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path + ": cannot be read";
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (!ParseConfigText(text.str(), config, error)) {
    *error = path + ": " + *error;
    return false;
  }
  // A folder of images named relative to the file is taken from the file's
  // folder, so that a recording (frames and camera file) can be moved whole.
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  for (CameraDescription &camera : config->cameras)
    if (!camera.images.empty() && std::filesystem::path(camera.images).is_relative())
      camera.images = (folder / camera.images).string();
  return true;
}

}  // namespace tbsim
