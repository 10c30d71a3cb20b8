// The viewer's HTTP server: Boost.Beast over Boost.Asio on a few serving
// threads that never wait for anything but the network. It bounds what a
// client sends before any of it is stored (request line and headers, body,
// time to the first byte, for a whole request and between requests,
// connections at once: when they are all taken, the one idle longest goes),
// refuses transfer codings, so that a body is always framed by its
// Content-Length, and hands each request to the application as an exchange
// that is answered once, from any thread, when the answer is ready.
//
// No exception leaves a completion handler or a serving thread: it is logged,
// and the connection is answered or dropped.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tbacq {

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;

struct HttpLimits {
  uint32_t header_bytes = 8 * 1024;  // request line and headers
  uint64_t body_bytes = 64 * 1024;
  std::chrono::milliseconds first_byte{std::chrono::seconds(5)};  // from accept to the first byte
  std::chrono::milliseconds idle{std::chrono::seconds(5)};        // between requests of a kept-alive connection
  std::chrono::milliseconds request{std::chrono::seconds(30)};    // from the first byte to the whole request
  std::chrono::milliseconds write{std::chrono::seconds(30)};      // to send one answer
  int connections = 64;                                           // open at once
};

// One request and its answer. The request stays valid while the exchange
// lives; Respond may be called from any thread, and only its first call
// counts. An exchange dropped unanswered answers 500 by itself.
class HttpExchange {
 public:
  virtual ~HttpExchange() = default;
  virtual const HttpRequest &request() const = 0;
  // The connection's strand: timers for the exchange run there.
  virtual boost::asio::any_io_executor executor() const = 0;
  virtual void Respond(HttpResponse response) = 0;
};

class HttpServer {
 public:
  using Handler = std::function<void(std::shared_ptr<HttpExchange>)>;
  // Looks at a request once its header is read, before its body is: an
  // answer refuses the request, and the connection closes after it.
  using HeaderCheck = std::function<std::optional<HttpResponse>(const HttpRequest &header)>;
  // Answers for requests the server refuses itself (too large, malformed, ...).
  using ErrorResponder = std::function<HttpResponse(boost::beast::http::status, const std::string &reason)>;

  // Binds the address (port 0: any free port); throws ToolError when it cannot.
  HttpServer(const std::string &address, uint16_t port, HttpLimits limits, Handler handler, HeaderCheck check,
             ErrorResponder refuse);
  ~HttpServer();
  HttpServer(const HttpServer &) = delete;
  HttpServer &operator=(const HttpServer &) = delete;

  uint16_t port() const;
  // Serves on `threads` threads until Stop() or until SIGINT or SIGTERM
  // arrives; returns the signal number, or 0 after Stop(). After the first
  // signal the signals have their default effect again: a second one ends
  // the process at once.
  int Run(int threads);
  void Stop();

  struct Impl;  // the implementation's, named here for its connections

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace tbacq
