/*
 * Runs the viewer from start to shutdown: settles address and token, sets up server and API,
 * optionally opens a camera, prints the URL and serves. The server comes first because the API's
 * guard needs its port. After serving ends, the status of closing the camera decides between a
 * ToolError and a normal exit.
 */
#include "tbacq/view/ViewCommand.h"

#include <iostream>

#include "halcon/HostErrors.h"
#include "tbacq/ToolError.h"
#include "tbacq/view/HttpServer.h"
#include "tbacq/view/RequestGuard.h"
#include "tbacq/view/ViewApi.h"

namespace tbacq {

int RunView(const GlobalOptions &global, const ViewOptions &options) {
  const ListenAddress address = ParseListenAddress(options.listen);
  if (!options.token.empty()) CheckTokenText(options.token);
  const std::string token = options.token.empty() ? NewToken() : options.token;

  Session session(global);
  std::unique_ptr<ViewApi> api;
  // Both handlers capture `api` by reference while it is still null, so no request may reach them
  // before the assignment below. Declared after `api`, the server is also destroyed before it.
  HttpServer server(
      address.host, address.port, HttpLimits{}, [&api](const HttpRequest &request) { return api->Handle(request); },
      [&api](boost::beast::http::status status, const std::string &reason) { return api->Refuse(status, reason); });
  const uint16_t port = server.port();
  api = std::make_unique<ViewApi>(session, RequestGuard(address.host, port, token));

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
  // An IPv6 host needs brackets to keep its colons apart from the port's: "::1" with 8080 gives
  // "[::1]:8080".
  const std::string shown_host = address.host.find(':') != std::string::npos ? "[" + address.host + "]" : address.host;
  std::cout << "tbacq view: open http://" << shown_host << ":" << port << "/?token=" << token << "\n"
            << "token: " << token << "\n"
            << "Ctrl+C stops.\n"
            << std::flush;

  server.Run(options.threads);
  const Herror status = api->Close();
  if (status != tb::kOk) throw ToolError("close", status);
  std::cout << "tbacq view: stopped\n" << std::flush;
  return kExitOk;
}

}  // namespace tbacq
