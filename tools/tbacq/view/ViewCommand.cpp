#include "tbacq/view/ViewCommand.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "halcon/HostErrors.h"
#include "tbacq/ToolError.h"
#include "tbacq/view/HttpServer.h"
#include "tbacq/view/RecordFolder.h"
#include "tbacq/view/RequestGuard.h"
#include "tbacq/view/ViewApi.h"

namespace tbacq {
namespace {

// From the stop signal to the end of the process, whatever the camera does.
// A camera's grab in progress cannot be cut short: the handle may be closed
// only after the grab returns, and one that is still grabbing (a triggered
// camera with a long grab timeout) keeps its handle. The process then ends
// without closing it and without running the module's or the host's
// teardown, which would free what the grab still uses.
constexpr std::chrono::milliseconds kShutdownWait{1500};

}  // namespace

int RunView(const GlobalOptions &global, const ViewOptions &options) {
  const ListenAddress address = ParseListenAddress(options.listen);
  if (options.token) CheckTokenText(*options.token);
  const std::string token = options.token ? *options.token : NewToken();
  // Made absolute now: the page's folder names are taken below it, whatever
  // the process does later. The folder itself is made with the first recording.
  std::error_code error;
  const std::filesystem::path recordings = std::filesystem::absolute(
      options.recordings.empty() ? std::string(kDefaultRecordingsFolder) : options.recordings, error);
  if (error) throw ToolError("view --recordings", "'" + options.recordings + "': " + error.message(), kExitUsage);

  Session session(global);
  std::unique_ptr<ViewApi> api;
  HttpServer server(
      address.host, address.port, HttpLimits{},
      [&api](std::shared_ptr<HttpExchange> exchange) { api->Handle(exchange); },
      [&api](const HttpRequest &header) { return api->CheckHeader(header); },
      [&api](boost::beast::http::status status, const std::string &reason) { return api->Refuse(status, reason); });
  const uint16_t port = server.port();
  api = std::make_unique<ViewApi>(session, RequestGuard(address.host, port, token),
                                  recordings.lexically_normal().string());

  if (!IsLoopback(address.host))
    std::cerr << "tbacq: warning: view listens on " << address.host
              << ", not on a loopback address: anyone who can reach this machine and has the token can change the "
                 "camera\n";
  if (options.open) {
    try {
      api->Open(*options.open);
    } catch (const ToolError &error) {
      std::cerr << "tbacq: " << error.what() << "\ntbacq: view: serving with no camera open\n";
    }
  }
  const std::string shown_host = address.host.find(':') != std::string::npos ? "[" + address.host + "]" : address.host;
  std::cout << "tbacq view: open http://" << shown_host << ":" << port << "/?token=" << token << "\n"
            << "token: " << token << "\n"
            << "recordings: " << recordings.lexically_normal().string() << "\n"
            << "Ctrl+C stops.\n"
            << std::flush;

  server.Run(options.threads);
  const ViewApi::Ending ending = api->Shutdown(std::chrono::steady_clock::now() + kShutdownWait);
  if (!ending.done) {
    std::cout.flush();
    std::cerr << "tbacq: view: the camera's grab in progress did not end within " << kShutdownWait.count()
              << " ms of the stop (a triggered camera waits up to its grab timeout); ending without closing the "
                 "camera\n"
              << std::flush;
    std::fflush(nullptr);
    std::_Exit(kExitFailure);
  }
  if (ending.status != tb::kOk) throw ToolError("close", ending.status);
  std::cout << "tbacq view: stopped\n" << std::flush;
  return kExitOk;
}

}  // namespace tbacq
