// tbacq view against simulated cameras:
//  - live view (LiveView/...): the cameras a line has, each fetched by a client
//    as a tile of the page fetches it (GET /api/camera/ID/live?after=N, one
//    after the other, the frame reduced to the tile's size): a 1280 x 1024
//    colour camera at 60 fps with sensor noise, a 2448 x 2048 mono camera at 25
//    fps, a 5472 x 3648 colour camera at 10 fps, and the first two at once. Per
//    camera: frames shown over frames grabbed, and the time from the grab to
//    the answer made (X-Frame-Age-Us) over the frame period, its median and its
//    95th percentile; for the run, the server's CPU time per shown frame over
//    the frame period (the process's CPU time but the client's, so with the
//    simulated cameras' work; and what serving adds to the cameras streaming
//    with no client);
//  - png: encoding one grabbed 1280 x 1024 frame with each zlib setting; the
//    counter encode_over_frame_period is the fastest encoding over a 30 fps
//    camera's frame period (1/30 s), and compression the raw size over the file
//    size (PNG is what a snapshot sends).
//
// "bench_view --ratios FILE.json..." prints the "ratio NAME VALUE" lines from
// the benchmark's JSON output (the live and the png runs may be in files of
// their own).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "PairedRatio.h"
#include "tbacq/OpenOptions.h"
#include "tbacq/PngWriter.h"
#include "tbacq/Session.h"
#include "tbacq/view/HttpServer.h"
#include "tbacq/view/LiveCamera.h"
#include "tbacq/view/RequestGuard.h"
#include "tbacq/view/ViewApi.h"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

constexpr double kCameraFps = 30.0;
const char *const kMono = "Bench Mono";
const char *const kColour = "Bench Colour";
const char *const kToken = "benchmark-token";

// The cameras of the live runs; the noisy one replays frames with sensor-like
// noise written at the start (where the simulator can read PNG files; without
// libpng it shows its pattern, which costs the live path the same: reducing
// and copying does not depend on what the pixels hold).
struct BenchCamera {
  const char *name;  // of the ratio lines
  const char *device;
  const char *color_space;
  double fps;
};
const BenchCamera kColour60{"colour_1280x1024_60fps", "Live Colour 60", "BGR24", 60};
const BenchCamera kMono25{"mono_2448x2048_25fps", "Live Mono 25", "Gray", 25};
const BenchCamera kColour10{"colour_5472x3648_10fps", "Live Colour 10", "BGR24", 10};

std::string CameraConfig(const std::string &noisy_frames) {
  return R"({"cameras": [
  {"friendly_name": "Bench Mono", "connection": "USB3", "width": 1280, "height": 1024, "mono": true, "fps": 30},
  {"friendly_name": "Bench Colour", "connection": "USB3", "width": 1280, "height": 1024, "mono": false, "fps": 30},
  {"friendly_name": "Live Colour 60", "connection": "USB3", "width": 1280, "height": 1024, "mono": false, "fps": 60,
   "images": ")" +
         noisy_frames + R"(", "recorded": true},
  {"friendly_name": "Live Mono 25", "connection": "USB3", "width": 2448, "height": 2048, "mono": true, "fps": 25},
  {"friendly_name": "Live Colour 10", "connection": "USB3", "width": 5472, "height": 3648, "mono": false, "fps": 10}
]})";
}

// A few frames of the simulator's colour pattern with noise (0 to 3) on every
// sample, as PNG files for the noisy camera to replay.
void WriteNoisyFrames(const std::filesystem::path &folder) {
  std::filesystem::create_directories(folder);
  uint32_t seed = 7;
  for (int n = 1; n <= 4; ++n) {
    tbacq::PngImage frame;
    frame.width = 1280;
    frame.height = 1024;
    frame.channels = 3;
    frame.samples.resize(size_t{1280} * 1024 * 3);
    uint8_t *p = frame.samples.data();
    for (uint32_t y = 0; y < 1024; ++y)
      for (uint32_t x = 0; x < 1280; ++x)
        for (int c = 0; c < 3; ++c) {
          seed = seed * 1664525u + 1013904223u;
          const uint32_t cx = x & ~1u, cy = y & ~1u;
          const uint32_t base = c == 0 ? cx : c == 1 ? cy : cx + cy;
          *p++ = static_cast<uint8_t>(std::min(255u, ((base + 8 * n) & 0xFF) + (seed >> 30)));
        }
    const std::vector<uint8_t> png = tbacq::EncodePng(frame);
    std::ofstream(folder / ("frame-00000" + std::to_string(n) + ".png"), std::ios::binary)
        .write(reinterpret_cast<const char *>(png.data()), static_cast<std::streamsize>(png.size()));
  }
}

// One server for the whole run: the host allows one loaded module at a time.
struct Server {
  std::unique_ptr<tbacq::Session> session;
  std::unique_ptr<tbacq::ViewApi> api;
  std::unique_ptr<tbacq::HttpServer> http;
  std::thread thread;
  uint16_t port = 0;

  Server() {
    tbacq::GlobalOptions global;
    global.module_path = TB_MODULE_PATH;
    global.registry = TB_REGISTRY_PATH;
    session = std::make_unique<tbacq::Session>(global);
    http = std::make_unique<tbacq::HttpServer>(
        "127.0.0.1", 0, tbacq::HttpLimits{},
        [this](std::shared_ptr<tbacq::HttpExchange> exchange) { api->Handle(exchange); },
        [this](const tbacq::HttpRequest &header) { return api->CheckHeader(header); },
        [this](http::status status, const std::string &reason) { return api->Refuse(status, reason); });
    port = http->port();
    api = std::make_unique<tbacq::ViewApi>(*session, tbacq::RequestGuard("127.0.0.1", port, kToken),
                                           (std::filesystem::temp_directory_path() / "tbacq-view-bench").string());
    thread = std::thread([this] { http->Run(4); });
  }
  ~Server() {
    http->Stop();
    thread.join();
    api->Shutdown(std::chrono::steady_clock::time_point::max());
  }
};

Server &TheServer() {
  static Server server;
  return server;
}

// A keep-alive client, as a browser tab is.
class Client {
 public:
  explicit Client(uint16_t port) : stream_(io_) {
    net::ip::tcp::resolver resolver(io_);
    stream_.connect(resolver.resolve("127.0.0.1", std::to_string(port)));
    host_ = "127.0.0.1:" + std::to_string(port);
  }

  // Frames the camera thread has grabbed since open, as /api/stats tells.
  uint64_t GrabbedFrames(int camera = 0) {
    const std::string target = "/api/camera/" + std::to_string(camera) + "/stats";
    return nlohmann::json::parse(Ask(http::verb::get, target).body())["frames"].get<uint64_t>();
  }

  // The live image after `after` in a box of width x height; its frame number
  // (0 on failure) and how long after its grab the answer was made.
  uint64_t LiveAfter(int camera, uint64_t after, int width, int height, double *age_seconds) {
    const auto &response =
        Ask(http::verb::get, "/api/camera/" + std::to_string(camera) + "/live?after=" + std::to_string(after) +
                                 "&width=" + std::to_string(width) + "&height=" + std::to_string(height));
    if (response.result() != http::status::ok) return 0;
    *age_seconds = std::stod(std::string(response["X-Frame-Age-Us"])) * 1e-6;
    return std::stoull(std::string(response["X-Frame-Number"]));
  }

  bool OpenCamera(int camera, const char *device, const char *color_space) {
    const std::string body = nlohmann::json{{"device", device}, {"color_space", color_space}}.dump();
    return Ask(http::verb::post, "/api/camera/" + std::to_string(camera) + "/open", body).result() == http::status::ok;
  }

  void CloseCamera(int camera = 0) { Ask(http::verb::post, "/api/camera/" + std::to_string(camera) + "/close"); }

 private:
  const http::response<http::string_body> &Ask(http::verb method, const std::string &target,
                                               const std::string &body = "") {
    http::request<http::string_body> request{method, target, 11};
    request.set(http::field::host, host_);
    request.set("X-Tbacq-Token", kToken);
    if (!body.empty()) request.set(http::field::content_type, "application/json");
    request.body() = body;
    request.prepare_payload();
    http::write(stream_, request);
    parser_.emplace();
    parser_->body_limit(64 << 20);
    http::read(stream_, buffer_, *parser_);
    return parser_->get();
  }

  net::io_context io_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::response_parser<http::string_body>> parser_;
  std::string host_;
};

// CPU time of the whole process, and of the calling thread, in seconds.
double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval &t) { return static_cast<double>(t.tv_sec) + 1e-6 * t.tv_usec; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  const size_t rank = static_cast<size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(rank), values.end());
  return values[rank];
}

// What one tile's client saw in a run.
struct TileRun {
  uint64_t shown = 0;
  uint64_t grabbed = 0;
  std::vector<double> ages;  // seconds from the grab to the answer, per frame shown
  double client_cpu = 0;
  bool failed = false;
};

// One client a camera fetches live images as the page's tile does, for
// `seconds` (none: the cameras stream with no client, for the baseline).
std::vector<TileRun> RunTiles(const std::vector<const BenchCamera *> &cameras, int box_width, int box_height,
                              double seconds, bool clients) {
  Server &server = TheServer();
  std::vector<TileRun> runs(cameras.size());
  // (A connection of its own before and after: the server closes one idle
  // for longer than 5 s.)
  std::vector<uint64_t> grabbed_before;
  for (size_t i = 0; i < cameras.size(); ++i)
    grabbed_before.push_back(Client(server.port).GrabbedFrames(static_cast<int>(i)));
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                          std::chrono::duration<double>(seconds));
  std::vector<std::thread> threads;
  for (size_t i = 0; clients && i < cameras.size(); ++i)
    threads.emplace_back([&, i] {
      TileRun &run = runs[i];
      Client client(server.port);
      const double cpu_before = ThreadCpuSeconds();
      double age = 0;
      uint64_t last = client.LiveAfter(static_cast<int>(i), 0, box_width, box_height, &age);
      while (last != 0 && std::chrono::steady_clock::now() < end) {
        const uint64_t number = client.LiveAfter(static_cast<int>(i), last, box_width, box_height, &age);
        if (number == 0) {
          run.failed = true;
          break;
        }
        last = number;
        ++run.shown;
        run.ages.push_back(age);
      }
      run.failed = run.failed || last == 0;
      run.client_cpu = ThreadCpuSeconds() - cpu_before;
    });
  if (!clients) std::this_thread::sleep_until(end);
  for (std::thread &thread : threads) thread.join();
  for (size_t i = 0; i < cameras.size(); ++i)
    runs[i].grabbed = Client(server.port).GrabbedFrames(static_cast<int>(i)) - grabbed_before[i];
  return runs;
}

// The cameras open as the page opens them, a tile each in a box of
// box_width x box_height; a second of warming up, the baseline with no
// client, then the live run.
void LiveView(benchmark::State &state, std::vector<const BenchCamera *> cameras, int box_width, int box_height) {
  constexpr double kWarmUp = 1.0, kBaseline = 3.0, kRun = 5.0;
  Server &server = TheServer();
  for (size_t i = 0; i < cameras.size(); ++i)
    if (!Client(server.port).OpenCamera(static_cast<int>(i), cameras[i]->device, cameras[i]->color_space)) {
      state.SkipWithError("a camera does not open");
      for (size_t k = 0; k < i; ++k) Client(server.port).CloseCamera(static_cast<int>(k));
      return;
    }
  for (auto _ : state) {
    RunTiles(cameras, box_width, box_height, kWarmUp, true);
    const double base_before = ProcessCpuSeconds();
    const auto base_start = std::chrono::steady_clock::now();
    RunTiles(cameras, box_width, box_height, kBaseline, false);
    const double base_rate = (ProcessCpuSeconds() - base_before) /
                             std::chrono::duration<double>(std::chrono::steady_clock::now() - base_start).count();
    const double cpu_before = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const std::vector<TileRun> runs = RunTiles(cameras, box_width, box_height, kRun, true);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double cpu = ProcessCpuSeconds() - cpu_before, shown_periods = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
      const TileRun &run = runs[i];
      if (run.failed) state.SkipWithError("a live image request failed");
      cpu -= run.client_cpu;
      shown_periods += static_cast<double>(run.shown) / cameras[i]->fps;
      const std::string tile = cameras.size() > 1 ? "_" + std::to_string(i) : "";
      state.counters["shown_over_grabbed" + tile] =
          run.grabbed ? static_cast<double>(run.shown) / static_cast<double>(run.grabbed) : 0;
      state.counters["latency_over_period" + tile] = Quantile(run.ages, 0.5) * cameras[i]->fps;
      state.counters["latency_p95_over_period" + tile] = Quantile(run.ages, 0.95) * cameras[i]->fps;
    }
    // The CPU time per shown frame over its frame period: the CPU time over the
    // shown frames' periods (for two cameras, the sum of both).
    state.counters["cpu_over_period"] = shown_periods > 0 ? cpu / shown_periods : 0;
    state.counters["serving_cpu_over_period"] = shown_periods > 0 ? (cpu - base_rate * elapsed) / shown_periods : 0;
    state.SetIterationTime(elapsed);
  }
  for (size_t i = 0; i < cameras.size(); ++i) Client(server.port).CloseCamera(static_cast<int>(i));
}

// One frame as the camera thread keeps it.
tbacq::PngImage GrabbedFrame(const char *device, const char *color_space) {
  Server &server = TheServer();
  tbacq::OpenOptions options;
  options.Set("device", device);
  options.Set("color_space", color_space);
  const std::shared_ptr<tbacq::LiveCamera> camera = tbacq::LiveCamera::Open(*server.session, options);
  auto delivered = std::make_shared<std::promise<std::shared_ptr<const tbacq::Frame>>>();
  std::future<std::shared_ptr<const tbacq::Frame>> frame = delivered->get_future();
  uint64_t id = 0;
  camera->WaitForFrame(
      0, [delivered](std::shared_ptr<const tbacq::Frame> first) { delivered->set_value(std::move(first)); }, &id);
  const bool came = frame.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  if (!came) camera->CancelWait(id);
  camera->Stop();
  camera->WaitClosed(std::chrono::steady_clock::time_point::max());
  const std::shared_ptr<const tbacq::Frame> first = came ? frame.get() : nullptr;
  return first ? first->image() : tbacq::PngImage{};
}

// The simulator's pattern is smooth; a real sensor adds noise, which decides
// how much time the match search spends. `noisy` adds a little (0 to 3).
void Png(benchmark::State &state, const char *device, const char *color_space, bool noisy,
         tbacq::PngCompression compression, tbacq::PngDeflateSetting setting) {
  tbacq::PngImage image = GrabbedFrame(device, color_space);
  if (noisy) {
    uint32_t seed = 7;
    for (uint8_t &sample : image.samples) {
      seed = seed * 1664525u + 1013904223u;
      sample = static_cast<uint8_t>(std::min(255u, sample + (seed >> 30)));
    }
  }
  if (image.samples.empty()) {
    state.SkipWithError("no frame grabbed");
    return;
  }
  size_t size = 0;
  // Each encoding timed on its own; the fastest tells what the encoder costs,
  // where the median of a shared machine would tell how busy it was.
  double fastest = 0;
  for (auto _ : state) {
    const double seconds = tbbench::PairedRatio::Time([&] {
      const std::vector<uint8_t> png = tbacq::EncodePng(image, compression, setting);
      size = png.size();
      benchmark::DoNotOptimize(png.data());
    });
    if (fastest == 0 || seconds < fastest) fastest = seconds;
  }
  state.counters["encode_over_frame_period"] = fastest * kCameraFps;
  state.counters["compression"] = static_cast<double>(image.samples.size()) / static_cast<double>(size);
}

constexpr tbacq::PngDeflateSetting kChosen{};
constexpr tbacq::PngDeflateSetting kLevel1{1, false, true};
constexpr tbacq::PngDeflateSetting kLevel3{3, false, true};

// A live run is paced by the cameras: one run of 5 s each repetition (50 to
// 300 frames a camera), after a baseline of 3 s. A tile alone has the page's
// image area, 1280 x 800; two tiles side by side half of it each.
#define TB_LIVE_BENCH(name, box_width, box_height, ...)                                                   \
  BENCHMARK_CAPTURE(LiveView, name, std::vector<const BenchCamera *>{__VA_ARGS__}, box_width, box_height) \
      ->Iterations(1)                                                                                     \
      ->UseManualTime()                                                                                   \
      ->Unit(benchmark::kMillisecond)
TB_LIVE_BENCH(colour_1280x1024_60fps, 1280, 800, &kColour60);
TB_LIVE_BENCH(mono_2448x2048_25fps, 1280, 800, &kMono25);
TB_LIVE_BENCH(colour_5472x3648_10fps, 1280, 800, &kColour10);
TB_LIVE_BENCH(two_cameras, 640, 800, &kColour60, &kMono25);

#define TB_PNG_BENCH(name, compression, setting)                                                                       \
  BENCHMARK_CAPTURE(Png, gray_##name, kMono, "Gray", false, compression, setting)->Unit(benchmark::kMillisecond);      \
  BENCHMARK_CAPTURE(Png, colour_##name, kColour, "BGR24", false, compression, setting)->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(Png, noisy_gray_##name, kMono, "Gray", true, compression, setting)->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(Png, noisy_colour_##name, kColour, "BGR24", true, compression, setting)                            \
      ->Unit(benchmark::kMillisecond)
TB_PNG_BENCH(rle1, tbacq::PngCompression::kDeflate, kChosen);
TB_PNG_BENCH(level1, tbacq::PngCompression::kDeflate, kLevel1);
TB_PNG_BENCH(level3, tbacq::PngCompression::kDeflate, kLevel3);
TB_PNG_BENCH(stored, tbacq::PngCompression::kStored, kChosen);

// One ratio's values, one per repetition.
using Values = std::vector<double>;

// "VALUE ±SPREAD% (median of R repetition(s) LOW-HIGH)": the median of the
// repetitions, and half their range as a percent of it.
std::string Summary(Values values, const char *format) {
  if (values.empty()) return "n/a";
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  const double spread = median > 0 ? 50.0 * (values.back() - values.front()) / median : 0;
  char value[32], low[32], high[32], line[160];
  std::snprintf(value, sizeof value, format, median);
  std::snprintf(low, sizeof low, format, values.front());
  std::snprintf(high, sizeof high, format, values.back());
  std::snprintf(line, sizeof line, "%s ±%.1f%% (median of %zu repetition(s) %s-%s)", value, spread, n, low, high);
  return line;
}

// The ratio lines from the JSON output, each with the spread of its repetitions.
int PrintRatios(const std::vector<std::string> &paths) {
  // Every repetition's counters, by benchmark name without the run options
  // ("Live/gray/min_time:5.000/real_time" is "Live/gray").
  std::map<std::string, std::map<std::string, Values>> runs;
  for (const std::string &path : paths) {
    std::ifstream in(path);
    const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.contains("benchmarks")) {
      std::fprintf(stderr, "bench_view: %s is not benchmark JSON\n", path.c_str());
      return 1;
    }
    for (const auto &b : doc["benchmarks"]) {
      if (b.value("run_type", "iteration") == "aggregate") continue;
      std::string name = b.value("run_name", b.value("name", ""));
      for (const std::string option : {"/min_time:", "/real_time", "/iterations:", "/manual_time"}) {
        const size_t at = name.find(option);
        if (at == std::string::npos) continue;
        const size_t end = name.find('/', at + 1);
        name.erase(at, end == std::string::npos ? std::string::npos : end - at);
      }
      for (const auto &counter : b.items())
        if (counter.value().is_number()) runs[name][counter.key()].push_back(counter.value().get<double>());
    }
  }
  auto values = [&runs](const std::string &name, const char *key) {
    const auto found = runs.find(name);
    if (found == runs.end()) return Values{};
    const auto counter = found->second.find(key);
    return counter == found->second.end() ? Values{} : counter->second;
  };
  // The live view, camera by camera, then the two cameras at once.
  const auto tile_lines = [&](const std::string &benchmark, const std::string &camera, const std::string &tile) {
    std::printf("ratio view_live_shown/grabbed_%s %s\n", camera.c_str(),
                Summary(values(benchmark, ("shown_over_grabbed" + tile).c_str()), "%.2f").c_str());
    std::printf("ratio view_live_grab_to_served/frame_period_%s %s\n", camera.c_str(),
                Summary(values(benchmark, ("latency_over_period" + tile).c_str()), "%.2f").c_str());
    std::printf("ratio view_live_grab_to_served_p95/frame_period_%s %s\n", camera.c_str(),
                Summary(values(benchmark, ("latency_p95_over_period" + tile).c_str()), "%.2f").c_str());
  };
  const auto cpu_lines = [&](const std::string &benchmark, const std::string &camera) {
    std::printf("ratio view_live_cpu_per_shown/frame_period_%s %s\n", camera.c_str(),
                Summary(values(benchmark, "cpu_over_period"), "%.2f").c_str());
    std::printf("ratio view_live_serving_cpu_per_shown/frame_period_%s %s\n", camera.c_str(),
                Summary(values(benchmark, "serving_cpu_over_period"), "%.3f").c_str());
  };
  for (const BenchCamera *camera : {&kColour60, &kMono25, &kColour10}) {
    tile_lines(std::string("LiveView/") + camera->name, camera->name, "");
    cpu_lines(std::string("LiveView/") + camera->name, camera->name);
  }
  tile_lines("LiveView/two_cameras", std::string("two_cameras_") + kColour60.name, "_0");
  tile_lines("LiveView/two_cameras", std::string("two_cameras_") + kMono25.name, "_1");
  cpu_lines("LiveView/two_cameras", "two_cameras");
  for (const char *kind : {"gray", "colour", "noisy_gray", "noisy_colour"})
    for (const char *setting : {"rle1", "level1", "level3", "stored"}) {
      const std::string name = std::string("Png/") + kind + "_" + setting;
      // The setting tbacq uses is marked "_used".
      const char *chosen = std::strcmp(setting, "rle1") == 0 ? "_used" : "";
      Values encode = values(name, "encode_over_frame_period");
      encode.erase(std::remove_if(encode.begin(), encode.end(), [](double ratio) { return ratio <= 0; }), encode.end());
      if (encode.empty()) {
        std::printf("ratio view_png_%s_%s%s/frame_period n/a\n", kind, setting, chosen);
        continue;
      }
      std::printf("ratio view_png_%s_%s%s/frame_period %s\n", kind, setting, chosen, Summary(encode, "%.3f").c_str());
      std::printf("ratio view_raw/png_%s_%s%s %s\n", kind, setting, chosen,
                  Summary(values(name, "compression"), "%.2f").c_str());
    }
  // The live path's reduction and encoding alone (bench/LiveImageBench.cpp), per frame.
  for (const char *camera : {"colour_1280x1024_60fps", "mono_2448x2048_25fps", "colour_5472x3648_10fps"})
    for (const char *encoding : {"raw", "png_stored", "png_rle1", "full_png"}) {
      const Values cost = values(std::string("LiveImage/") + camera + "/" + encoding, "per_frame_over_period");
      std::printf("ratio view_live_%s_%s%s/frame_period %s\n", camera, encoding,
                  std::strcmp(encoding, "raw") == 0 ? "_used" : "", Summary(cost, "%.3f").c_str());
    }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--ratios") == 0) return PrintRatios({argv + 2, argv + argc});
  // The simulated cameras of this benchmark, read when the SDK loads.
  const std::filesystem::path temp = std::filesystem::temp_directory_path();
  WriteNoisyFrames(temp / "tbacq-view-bench-noisy");
  const std::string config = (temp / "tbacq-view-bench-cameras.json").string();
  std::ofstream(config) << CameraConfig((temp / "tbacq-view-bench-noisy").string());
  setenv("TBCAMSIM_CONFIG", config.c_str(), 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
