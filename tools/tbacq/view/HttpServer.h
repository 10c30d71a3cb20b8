// The viewer's HTTP server: Boost.Beast over Boost.Asio, a pool of threads, and
// bounds on everything a client sends (request line and headers, body, time to
// send them, connections at once). Requests are handed whole to one handler;
// a handler may block (a client waiting for the next frame), which holds up
// only that client's connection.
#pragma once

#include <boost/beast/http.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tbacq {

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;

struct HttpLimits {
  uint32_t header_bytes = 8 * 1024;  // request line and headers
  uint64_t body_bytes = 64 * 1024;
  int read_seconds = 30;  // to send one whole request
  int connections = 64;   // open at once; more are closed at once
};

class HttpServer {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest &)>;
  // Answers for requests the server refuses itself (too large, malformed).
  using ErrorResponder = std::function<HttpResponse(boost::beast::http::status, const std::string &reason)>;

  // Binds the address (port 0: any free port); throws ToolError when it cannot.
  HttpServer(const std::string &address, uint16_t port, HttpLimits limits, Handler handler, ErrorResponder refuse);
  ~HttpServer();
  HttpServer(const HttpServer &) = delete;
  HttpServer &operator=(const HttpServer &) = delete;

  uint16_t port() const;
  // Serves on `threads` threads until Stop() or until SIGINT or SIGTERM
  // arrives; returns the signal number, or 0 after Stop().
  int Run(int threads);
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tbacq
