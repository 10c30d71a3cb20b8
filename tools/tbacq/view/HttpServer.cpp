#include "tbacq/view/HttpServer.h"

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <csignal>
#include <iostream>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "tbacq/ToolError.h"

namespace tbacq {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// What a serving thread says when something failed that no client caused
// and no client can be told of.
void Log(const std::string &text) {
  std::cerr << ("tbacq: view: " + text + "\n") << std::flush;
}

// Runs one completion's work; an exception is logged and reported as false,
// never left to unwind into the io context.
template <typename Work>
bool Guarded(const char *where, Work &&work) noexcept {
  try {
    work();
    return true;
  } catch (const std::exception &failure) {
    Log(std::string("failure in ") + where + ": " + failure.what());
  } catch (...) {
    Log(std::string("failure in ") + where);
  }
  return false;
}

class Connection;

// How long and how much a refused client's rest is read before the close.
constexpr std::chrono::milliseconds kLinger{1000};
constexpr size_t kLingerBytes = 256 * 1024;

}  // namespace

struct HttpServer::Impl {
  // What the connections refer to comes first: the io context, destroyed
  // before it, destroys the connections still queued in it.
  HttpLimits limits;
  Handler handler;
  HeaderCheck check;
  ErrorResponder refuse;
  std::atomic<int> open_count{0};
  std::atomic<int> signal_number{0};
  std::mutex registry_mutex;
  std::list<std::weak_ptr<Connection>> registry;  // every open connection, oldest first
  net::io_context io;
  tcp::acceptor acceptor{io};
  net::signal_set signals{io};

  void Accept();
  // Closes the connection that has waited longest for a request; false when
  // every connection is busy with one.
  bool EvictOldestIdle();
};

namespace {

class Exchange;

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, HttpServer::Impl &server)
      : stream_(std::move(socket)),
        buffer_(server.limits.header_bytes + server.limits.body_bytes + 1024),
        server_(server) {}

  ~Connection() {
    {
      const std::lock_guard<std::mutex> lock(server_.registry_mutex);
      server_.registry.erase(place_);
    }
    --server_.open_count;
  }

  void Start(std::list<std::weak_ptr<Connection>>::iterator place) {
    place_ = place;
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] {
      Guarded("a new connection", [&] { self->WaitForRequest(self->server_.limits.first_byte); });
    });
  }

  // Since when the connection waits for a request; nullopt while it serves one.
  std::optional<Clock::time_point> IdleSince() const {
    if (!idle_) return std::nullopt;
    return Clock::time_point(Clock::duration(idle_since_.load()));
  }

  // Closes the connection if it still waits for a request (on its strand).
  void Evict() {
    net::post(stream_.get_executor(), [self = shared_from_this()] {
      Guarded("evicting a connection", [&] {
        if (self->idle_) self->Close();
      });
    });
  }

  net::any_io_executor executor() { return stream_.get_executor(); }
  const HttpRequest &request() const { return parser_->get(); }

  // The answer to the request read last; on the connection's strand.
  void Write(HttpResponse response) {
    if (!waiting_for_answer_) return;
    waiting_for_answer_ = false;
    const HttpRequest &request = parser_->get();
    response.version(request.version());
    response.keep_alive(request.keep_alive() && keep_alive_);
    SendAnswer(std::move(response), head_);
  }

 private:
  void SetIdle(bool idle) {
    if (idle) idle_since_ = Clock::now().time_since_epoch().count();
    idle_ = idle;
  }

  // Waits up to `limit` for the first byte of the next request; pipelined
  // bytes already read count as that.
  void WaitForRequest(std::chrono::milliseconds limit) {
    if (buffer_.size() > 0) return ReadHeader();
    SetIdle(true);
    stream_.expires_after(limit);
    stream_.async_read_some(buffer_.prepare(1024), [self = shared_from_this()](beast::error_code error, size_t bytes) {
      Guarded("reading a request", [&] {
        self->SetIdle(false);
        if (error) return self->Close();  // timed out, reset, closed or evicted
        self->buffer_.commit(bytes);
        self->ReadHeader();
      });
    });
  }

  // The whole request, from its first byte on, must arrive within the
  // request limit.
  void ReadHeader() {
    parser_.emplace();
    parser_->header_limit(server_.limits.header_bytes);
    parser_->body_limit(server_.limits.body_bytes);
    stream_.expires_after(server_.limits.request);
    http::async_read_header(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code error, size_t) {
      Guarded("reading a request header", [&] { self->OnHeader(error); });
    });
  }

  void OnHeader(beast::error_code error) {
    if (error) return OnReadError(error);
    const HttpRequest &header = parser_->get();
    head_ = header.method() == http::verb::head;
    // A request is framed by its Content-Length only: a transfer coding is
    // refused before any of the body (or a chunk's trailer) is read, and
    // nothing after it is taken as another request.
    if (header.find(http::field::transfer_encoding) != header.end())
      return Refuse(http::status::length_required,
                    "a request body goes with Content-Length; Transfer-Encoding is not accepted");
    const size_t hosts = header.count(http::field::host);
    if (hosts != 1)
      return Refuse(http::status::bad_request,
                    hosts == 0 ? "the request has no Host header" : "the request has more than one Host header");
    if (std::optional<HttpResponse> refusal = server_.check(header)) return SendRefusal(std::move(*refusal));
    if (parser_->is_done()) return OnRequest({});
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code error, size_t) {
      Guarded("reading a request body", [&] { self->OnRequest(error); });
    });
  }

  void OnRequest(beast::error_code error);

  void OnReadError(beast::error_code error) {
    if (error == http::error::body_limit)
      return Refuse(http::status::payload_too_large,
                    "the request body is larger than " + std::to_string(server_.limits.body_bytes) + " bytes");
    if (error == http::error::header_limit || error == http::error::buffer_overflow)
      return Refuse(
          http::status::request_header_fields_too_large,
          "the request line and headers are larger than " + std::to_string(server_.limits.header_bytes) + " bytes");
    if (error != http::error::end_of_stream && error != http::error::partial_message &&
        error.category() == http::make_error_code(http::error::bad_target).category())
      return Refuse(http::status::bad_request, "malformed HTTP request");
    Close();  // timed out, reset or closed
  }

  void Refuse(http::status status, const std::string &reason) { SendRefusal(server_.refuse(status, reason)); }

  // An answer after which the connection closes: the rest of what the
  // client sent is never read as a request.
  void SendRefusal(HttpResponse response) {
    keep_alive_ = false;
    if (parser_ && parser_->is_header_done()) response.version(parser_->get().version());
    response.keep_alive(false);
    SendAnswer(std::move(response), head_);
  }

  void SendAnswer(HttpResponse response, bool head) {
    response_ = std::move(response);
    response_.prepare_payload();
    if (head) {
      // The header of the answer a GET would have had, without its body.
      const size_t length = response_.body().size();
      response_.body().clear();
      response_.content_length(length);
    }
    stream_.expires_after(server_.limits.write);
    http::async_write(stream_, response_, [self = shared_from_this()](beast::error_code error, size_t) {
      Guarded("writing an answer", [&] {
        if (error) return self->Close();
        if (!self->response_.keep_alive()) return self->Linger();
        self->response_ = {};
        self->WaitForRequest(self->server_.limits.idle);
      });
    });
  }

  // After the last answer: no more is sent, and what the client still sends
  // (the rest of a refused body) is read and dropped for a moment, so that
  // the client reads the answer instead of a reset connection.
  void Linger() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    buffer_.clear();
    stream_.expires_after(kLinger);
    Drain(kLingerBytes);
  }

  void Drain(size_t budget) {
    if (budget == 0) return Close();
    stream_.async_read_some(buffer_.prepare(std::min<size_t>(budget, 16 * 1024)),
                            [self = shared_from_this(), budget](beast::error_code error, size_t bytes) {
                              Guarded("draining a connection", [&] {
                                if (error) return self->Close();
                                self->Drain(budget - std::min(budget, bytes));
                              });
                            });
  }

  void Close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  HttpServer::Impl &server_;
  std::list<std::weak_ptr<Connection>>::iterator place_;
  std::optional<http::request_parser<http::string_body>> parser_;
  HttpResponse response_;
  bool head_ = false;
  bool keep_alive_ = true;
  bool waiting_for_answer_ = false;
  std::atomic<bool> idle_{false};
  std::atomic<Clock::rep> idle_since_{0};
};

class Exchange : public HttpExchange {
 public:
  explicit Exchange(std::shared_ptr<Connection> connection) : connection_(std::move(connection)) {}
  ~Exchange() override {
    if (!answered_.exchange(true)) Post(RefusalOf(http::status::internal_server_error, "the request got no answer"));
  }

  const HttpRequest &request() const override { return connection_->request(); }
  net::any_io_executor executor() const override { return connection_->executor(); }

  void Respond(HttpResponse response) override {
    if (answered_.exchange(true)) return;
    Post(std::move(response));
  }

  std::function<HttpResponse(http::status, const std::string &)> refuse;

 private:
  HttpResponse RefusalOf(http::status status, const std::string &reason) const {
    if (refuse) return refuse(status, reason);
    return HttpResponse(status, 11);
  }

  void Post(HttpResponse response) {
    Guarded("answering a request", [&] {
      net::post(connection_->executor(),
                [connection = connection_, response = std::make_shared<HttpResponse>(std::move(response))] {
                  Guarded("answering a request", [&] { connection->Write(std::move(*response)); });
                });
    });
  }

  std::shared_ptr<Connection> connection_;
  std::atomic<bool> answered_{false};
};

void Connection::OnRequest(beast::error_code error) {
  if (error) return OnReadError(error);
  stream_.expires_never();
  waiting_for_answer_ = true;
  auto exchange = std::make_shared<Exchange>(shared_from_this());
  exchange->refuse = server_.refuse;
  if (!Guarded("handling a request", [&] { server_.handler(exchange); }))
    exchange->Respond(server_.refuse(http::status::internal_server_error, "the request could not be handled"));
}

}  // namespace

void HttpServer::Impl::Accept() {
  acceptor.async_accept(net::make_strand(io), [this](beast::error_code error, tcp::socket socket) {
    Guarded("accepting a connection", [&] {
      if (error) {
        if (error == net::error::operation_aborted || !acceptor.is_open()) return;
        // A failed accept (too many open files, a reset) does not end serving.
        return Accept();
      }
      if (open_count.load() >= limits.connections && !EvictOldestIdle()) {
        beast::error_code ignored;
        socket.close(ignored);
      } else {
        ++open_count;
        auto connection = std::make_shared<Connection>(std::move(socket), *this);
        std::list<std::weak_ptr<Connection>>::iterator place;
        {
          const std::lock_guard<std::mutex> lock(registry_mutex);
          place = registry.insert(registry.end(), connection);
        }
        connection->Start(place);
      }
      Accept();
    });
  });
}

bool HttpServer::Impl::EvictOldestIdle() {
  std::shared_ptr<Connection> oldest;
  Clock::time_point oldest_since = Clock::time_point::max();
  // A connection may end while it is looked at: it is let go only after the
  // registry's lock, which its destructor takes.
  std::vector<std::shared_ptr<Connection>> seen;
  {
    const std::lock_guard<std::mutex> lock(registry_mutex);
    seen.reserve(registry.size());
    for (const std::weak_ptr<Connection> &weak : registry) {
      std::shared_ptr<Connection> connection = weak.lock();
      if (!connection) continue;
      seen.push_back(connection);
      const std::optional<Clock::time_point> since = connection->IdleSince();
      if (since && *since < oldest_since) {
        oldest = connection;
        oldest_since = *since;
      }
    }
  }
  if (!oldest) return false;
  oldest->Evict();
  return true;
}

HttpServer::HttpServer(const std::string &address, uint16_t port, HttpLimits limits, Handler handler, HeaderCheck check,
                       ErrorResponder refuse)
    : impl_(std::make_shared<Impl>()) {
  impl_->limits = limits;
  impl_->handler = std::move(handler);
  impl_->check = std::move(check);
  impl_->refuse = std::move(refuse);
  beast::error_code error;
  std::string host = address == "localhost" ? "127.0.0.1" : address;
  const net::ip::address ip = net::ip::make_address(host, error);
  if (error) throw ToolError("view --listen", "'" + address + "' is not an IP address", kExitUsage);
  const tcp::endpoint endpoint(ip, port);
  impl_->acceptor.open(endpoint.protocol(), error);
#if defined(_WIN32)
  // On Windows an address in use with SO_REUSEADDR could be taken over by
  // another socket: the port is this server's alone.
  using exclusive_address_use = net::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>;
  if (!error) impl_->acceptor.set_option(exclusive_address_use(true), error);
#else
  // A restart may bind the port while connections of the last run linger.
  if (!error) impl_->acceptor.set_option(net::socket_base::reuse_address(true), error);
#endif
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
    Guarded("stopping on a signal", [&] {
      if (error) return;
      impl_->signal_number = number;
      // From now on a signal has its default effect: a second Ctrl+C ends
      // the process at once, whatever the shutdown waits for.
      beast::error_code ignored;
      impl_->signals.clear(ignored);
      Stop();
    });
  });
  impl_->Accept();
  auto serve = [this] {
    // An exception that escapes a handler (none should) ends only that
    // handler; the thread serves on.
    for (;;) {
      if (Guarded("serving", [&] { impl_->io.run(); })) return;
    }
  };
  std::vector<std::thread> pool;
  for (int i = 1; i < threads; ++i) pool.emplace_back(serve);
  serve();
  for (std::thread &thread : pool) thread.join();
  return impl_->signal_number;
}

void HttpServer::Stop() {
  net::post(impl_->io, [impl = impl_.get()] {
    Guarded("stopping", [&] {
      beast::error_code ignored;
      impl->acceptor.close(ignored);
      impl->signals.cancel(ignored);
    });
  });
  impl_->io.stop();
}

}  // namespace tbacq
