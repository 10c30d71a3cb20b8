// tbacq view against simulated 1280 x 1024 cameras at 30 frames per second:
//  - live: a client fetching the newest frame as the page does (GET
//    /api/frame?after=N, one after the other); the counter shown_over_grabbed
//    is the client's frames per second over the camera thread's;
//  - png: encoding one grabbed frame with each zlib setting; the counter
//    encode_over_frame_period is the fastest encoding over the camera's frame period
//    (1/30 s), and compression the raw size over the file size.
//
// "bench_view --ratios FILE.json..." prints the "ratio NAME VALUE" lines from
// the benchmark's JSON output (the live and the png runs may be in files of
// their own).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

const char *const kCameras = R"({"cameras": [
  {"friendly_name": "Bench Mono", "connection": "USB3", "width": 1280, "height": 1024, "mono": true, "fps": 30},
  {"friendly_name": "Bench Colour", "connection": "USB3", "width": 1280, "height": 1024, "mono": false, "fps": 30}
]})";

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
                                           std::filesystem::temp_directory_path().string());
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

  // The newest frame after `after`; returns its number, 0 on failure.
  uint64_t FrameAfter(uint64_t after, size_t *bytes) {
    const auto &response = Ask(http::verb::get, "/api/frame?after=" + std::to_string(after));
    if (response.result() != http::status::ok) return 0;
    *bytes = response.body().size();
    return std::stoull(std::string(response["X-Frame-Number"]));
  }

  // Frames the camera thread has grabbed since open, as /api/stats tells.
  uint64_t GrabbedFrames() {
    return nlohmann::json::parse(Ask(http::verb::get, "/api/stats").body())["frames"].get<uint64_t>();
  }

  void CloseCamera() { Ask(http::verb::post, "/api/close"); }

 private:
  const http::response<http::string_body> &Ask(http::verb method, const std::string &target) {
    http::request<http::empty_body> request{method, target, 11};
    request.set(http::field::host, host_);
    request.set("X-Tbacq-Token", kToken);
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

void Live(benchmark::State &state, const char *device, const char *color_space) {
  Server &server = TheServer();
  tbacq::OpenOptions options;
  options.Set("device", device);
  options.Set("color_space", color_space);
  server.api->Open(options);
  Client client(server.port);
  size_t bytes = 0, total_bytes = 0;
  uint64_t last = client.FrameAfter(0, &bytes);  // the stream runs
  const auto Frames = [&client] { return static_cast<double>(client.GrabbedFrames()); };
  const double grabbed_before = Frames();
  uint64_t shown = 0;
  for (auto _ : state) {
    const uint64_t number = client.FrameAfter(last, &bytes);
    if (number == 0) {
      state.SkipWithError("a frame request failed");
      break;
    }
    last = number;
    total_bytes += bytes;
    ++shown;
  }
  const double grabbed = Frames() - grabbed_before;
  client.CloseCamera();
  state.counters["shown_over_grabbed"] = grabbed > 0 ? static_cast<double>(shown) / grabbed : 0;
  state.counters["png_bytes"] = shown ? static_cast<double>(total_bytes) / static_cast<double>(shown) : 0;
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

// A live run is paced by the camera: 5 s are 150 frames, so that one frame
// more or less moves the ratio by less than 1 %.
BENCHMARK_CAPTURE(Live, gray, kMono, "Gray")->UseRealTime()->MinTime(5.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Live, colour, kColour, "BGR24")->UseRealTime()->MinTime(5.0)->Unit(benchmark::kMillisecond);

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
      for (const std::string option : {"/min_time:", "/real_time"}) {
        const size_t at = name.find(option);
        if (at == std::string::npos) continue;
        const size_t end = name.find('/', at + 1);
        name.erase(at, end == std::string::npos ? std::string::npos : end - at);
      }
      for (const char *key : {"shown_over_grabbed", "encode_over_frame_period", "compression"})
        if (b.contains(key) && b[key].is_number()) runs[name][key].push_back(b[key].get<double>());
    }
  }
  auto values = [&runs](const std::string &name, const char *key) {
    const auto found = runs.find(name);
    if (found == runs.end()) return Values{};
    const auto counter = found->second.find(key);
    return counter == found->second.end() ? Values{} : counter->second;
  };
  for (const char *kind : {"gray", "colour"}) {
    const Values shown = values(std::string("Live/") + kind, "shown_over_grabbed");
    std::printf("ratio view_shown/grabbed_%s_1280x1024_30fps %s\n", kind,
                shown.empty() ? "n/a" : Summary(shown, "%.2f").c_str());
  }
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
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--ratios") == 0) return PrintRatios({argv + 2, argv + argc});
  // The simulated cameras of this benchmark, read when the SDK loads.
  const std::string config = (std::filesystem::temp_directory_path() / "tbacq-view-bench-cameras.json").string();
  std::ofstream(config) << kCameras;
  setenv("TBCAMSIM_CONFIG", config.c_str(), 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
