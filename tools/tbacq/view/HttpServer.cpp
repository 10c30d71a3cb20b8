/*
 * Accepts TCP connections and answers HTTP requests on them with a caller-supplied handler, under
 * limits on size, time and number of connections. The accept loop creates a connection object per
 * client, which then cycles through read, handle and write until the client or an error ends it.
 * Pending asynchronous operations hold the shared pointers that keep a connection alive, so it is
 * destroyed when none is left. Connections refer to the limits, callbacks and counter in the
 * server's state, which must outlive them. The constructor binds and listens, and requests are
 * served once Run() drives the io context.
 */
#include "tbacq/view/HttpServer.h"

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <csignal>
#include <optional>
#include <thread>
#include <vector>

#include "tbacq/ToolError.h"

namespace tbacq {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  // Keeps references only, so the limits, callbacks and counter must outlive the connection. The
  // buffer's cap leaves room for a full header and body plus some slack: with the defaults, 8192 +
  // 65536 + 1024 = 74752 bytes.
  Connection(tcp::socket socket, const HttpLimits &limits, const HttpServer::Handler &handler,
             const HttpServer::ErrorResponder &refuse, std::atomic<int> &open_count)
      : stream_(std::move(socket)),
        buffer_(limits.header_bytes + limits.body_bytes + 1024),
        limits_(limits),
        handler_(handler),
        refuse_(refuse),
        open_count_(open_count) {}
  // Gives back the slot that Accept() counted before it created the connection.
  ~Connection() { --open_count_; }

  // Moves from the accept handler onto the socket's own strand, where the later steps run one at a
  // time. It can't be part of the constructor, because shared_from_this() needs an owning shared
  // pointer first.
  void Start() {
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->Read(); });
  }

 private:
  void Read() {
    // A parser handles one message only, so each request gets a new one. The buffer stays, since
    // it may already hold the start of the next request.
    parser_.emplace();
    parser_->header_limit(limits_.header_bytes);
    parser_->body_limit(limits_.body_bytes);
    // One deadline covers the whole request, including the idle wait for it on a kept-alive
    // connection.
    stream_.expires_after(std::chrono::seconds(limits_.read_seconds));
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code error, size_t) { self->OnRead(error); });
  }

  void OnRead(beast::error_code error) {
    if (error == http::error::end_of_stream) return Shutdown();
    if (error == http::error::body_limit)
      return Refuse(http::status::payload_too_large,
                    "the request body is larger than " + std::to_string(limits_.body_bytes) + " bytes");
    if (error == http::error::header_limit || error == http::error::buffer_overflow)
      return Refuse(http::status::request_header_fields_too_large,
                    "the request line and headers are larger than " + std::to_string(limits_.header_bytes) + " bytes");
    // The end-of-stream and limit errors share this category, so they have to be tested before it.
    if (error && error.category() == http::make_error_code(http::error::bad_target).category()) {
      // Any other parse error of the request itself.
      return Refuse(http::status::bad_request, "malformed HTTP request: " + error.message());
    }
    if (error) return Shutdown();  // timed out, reset or closed
    const HttpRequest &request = parser_->get();
    HttpResponse response;
    try {
      // Runs synchronously on a pool thread and occupies it until the handler returns.
      response = handler_(request);
    } catch (const std::exception &failure) {
      response = refuse_(http::status::internal_server_error, failure.what());
    }
    // The version is set before keep_alive, which writes the Connection header according to it.
    response.version(request.version());
    response.keep_alive(request.keep_alive());
    Write(std::move(response));
  }

  void Refuse(http::status status, const std::string &reason) {
    HttpResponse response = refuse_(status, reason);
    // The rest of a refused request may still be unread, so the start of a next one could not be
    // found.
    response.keep_alive(false);
    Write(std::move(response));
  }

  void Write(HttpResponse response) {
    // The write reads from the response until it completes, so it must live in the connection and
    // not on the stack.
    response_ = std::move(response);
    response_.prepare_payload();
    // A fresh deadline, so that time spent in the handler does not count against sending.
    stream_.expires_after(std::chrono::seconds(limits_.read_seconds));
    http::async_write(stream_, response_, [self = shared_from_this()](beast::error_code error, size_t) {
      if (error || !self->response_.keep_alive()) return self->Shutdown();
      self->Read();
    });
  }

  void Shutdown() {
    // Errors don't matter here, as the socket may already be closed by a timeout. The destructor
    // closes it fully.
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  const HttpLimits &limits_;
  const HttpServer::Handler &handler_;
  const HttpServer::ErrorResponder &refuse_;
  std::atomic<int> &open_count_;
  std::optional<http::request_parser<http::string_body>> parser_;
  HttpResponse response_;
};

}  // namespace

struct HttpServer::Impl {
  // What the connections refer to comes first: the io context, destroyed
  // before it, destroys the connections still queued in it.
  HttpLimits limits;
  Handler handler;
  ErrorResponder refuse;
  std::atomic<int> open_count{0};
  std::atomic<int> signal_number{0};
  net::io_context io;
  tcp::acceptor acceptor{io};
  net::signal_set signals{io};

  // Keeps one accept pending and rearms itself, until the acceptor is closed.
  void Accept() {
    acceptor.async_accept(net::make_strand(io), [this](beast::error_code error, tcp::socket socket) {
      if (error) {
        if (error == net::error::operation_aborted || !acceptor.is_open()) return;
        // A failed accept (too many open files, a reset) does not end serving.
        return Accept();
      }
      // With a limit of 64, the 65th client is accepted and closed without an answer. Only one
      // accept is pending at a time, so no other thread can raise the count between this test and
      // the increment.
      if (open_count.load() >= limits.connections) {
        beast::error_code ignored;
        socket.close(ignored);
      } else {
        ++open_count;
        std::make_shared<Connection>(std::move(socket), limits, handler, refuse, open_count)->Start();
      }
      Accept();
    });
  }
};

HttpServer::HttpServer(const std::string &address, uint16_t port, HttpLimits limits, Handler handler,
                       ErrorResponder refuse)
    : impl_(std::make_unique<Impl>()) {
  impl_->limits = limits;
  impl_->handler = std::move(handler);
  impl_->refuse = std::move(refuse);
  beast::error_code error;
  // make_address parses numeric addresses only and resolves no names, so this one name is mapped
  // by hand.
  std::string host = address == "localhost" ? "127.0.0.1" : address;
  const net::ip::address ip = net::ip::make_address(host, error);
  if (error) throw ToolError("view --listen", "'" + address + "' is not an IP address", kExitUsage);
  const tcp::endpoint endpoint(ip, port);
  impl_->acceptor.open(endpoint.protocol(), error);
  // Each step runs only if the ones before it succeeded, so the error reported is the first. The
  // address reuse option has to be set before bind.
  if (!error) impl_->acceptor.set_option(net::socket_base::reuse_address(true), error);
  if (!error) impl_->acceptor.bind(endpoint, error);
  if (!error) impl_->acceptor.listen(net::socket_base::max_listen_connections, error);
  if (error)
    throw ToolError("view", "cannot listen on " + address + ":" + std::to_string(port) + ": " + error.message());
}

HttpServer::~HttpServer() {
  Stop();
}

// Asks the socket itself, so a server created with port 0 learns which port the system picked.
// Answers 0 if there is no local endpoint.
uint16_t HttpServer::port() const {
  beast::error_code error;
  const tcp::endpoint endpoint = impl_->acceptor.local_endpoint(error);
  return error ? 0 : endpoint.port();
}

int HttpServer::Run(int threads) {
  impl_->signals.add(SIGINT);
  impl_->signals.add(SIGTERM);
  impl_->signals.async_wait([this](beast::error_code error, int number) {
    if (error) return;
    // Stored before Stop(), so that Run() finds it once the threads have ended.
    impl_->signal_number = number;
    Stop();
  });
  impl_->Accept();
  std::vector<std::thread> pool;
  // The calling thread serves too, hence the start at 1: threads = 4 creates three more, and 1 or
  // less creates none.
  for (int i = 1; i < threads; ++i) pool.emplace_back([this] { impl_->io.run(); });
  impl_->io.run();
  for (std::thread &thread : pool) thread.join();
  return impl_->signal_number;
}

void HttpServer::Stop() {
  net::post(impl_->io, [this] {
    beast::error_code ignored;
    impl_->acceptor.close(ignored);
    impl_->signals.cancel(ignored);
  });
  // Makes every run() return without waiting for pending operations; a handler already running
  // finishes first.
  impl_->io.stop();
}

}  // namespace tbacq
