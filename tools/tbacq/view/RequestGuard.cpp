#include "tbacq/view/RequestGuard.h"

#include <algorithm>
#include <boost/asio/ip/address.hpp>
#include <cctype>
#include <random>

#include "AsciiCase.h"
#include "tbacq/ToolError.h"

namespace tbacq {
namespace {

bool AllDigits(const std::string &text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Splits "name:port", "[v6]:port", "name" or "[v6]" into name and port text.
bool SplitHostPort(const std::string &text, std::string *host, std::string *port) {
  if (!text.empty() && text[0] == '[') {
    const size_t close = text.find(']');
    if (close == std::string::npos) return false;
    *host = text.substr(1, close - 1);
    const std::string rest = text.substr(close + 1);
    if (rest.empty()) {
      port->clear();
      return true;
    }
    if (rest[0] != ':') return false;
    *port = rest.substr(1);
    return true;
  }
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) {
    *host = text;
    port->clear();
    return true;
  }
  if (text.find(':') != colon) return false;  // a bare IPv6 address needs brackets
  *host = text.substr(0, colon);
  *port = text.substr(colon + 1);
  return true;
}

}  // namespace

ListenAddress ParseListenAddress(const std::string &text) {
  std::string host, port;
  // The order of the tests matters: std::stoul sees only 1 to 5 digits, so it can neither throw
  // nor overflow. A text without a port leaves port empty and AllDigits refuses it, so "localhost"
  // fails while "[::1]:0" gives host ::1 and port 0.
  if (!SplitHostPort(text, &host, &port) || host.empty() || !AllDigits(port) || port.size() > 5 ||
      std::stoul(port) > 65535)
    throw ToolError("view --listen", "expected ADDR:PORT (port 0 to 65535, 0 for any free one), got '" + text + "'",
                    kExitUsage);
  return {host, static_cast<uint16_t>(std::stoul(port))};
}

bool IsLoopback(const std::string &address) {
  if (tb::text::AsciiLower(address) == "localhost") return true;
  boost::system::error_code error;
  const boost::asio::ip::address ip = boost::asio::ip::make_address(address, error);
  return !error && ip.is_loopback();
}

std::string NewToken() {
  std::random_device random;
  static const char kHex[] = "0123456789abcdef";
  std::string token;
  for (int i = 0; i < 8; ++i) {
    const uint32_t word = random();
    // Bytes are taken from the lowest up, high digit first: 0x12345678 adds "78563412". Eight
    // words make 64 digits, of which the first 32 are returned.
    for (int shift = 0; shift < 32; shift += 8) {
      token += kHex[(word >> (shift + 4)) & 0xF];
      token += kHex[(word >> shift) & 0xF];
    }
  }
  return token.substr(0, 32);
}

void CheckTokenText(const std::string &token) {
  bool ok = token.size() >= 8 && token.size() <= 128;
  for (char c : token)
    ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == '~');
  if (!ok) throw ToolError("view --token", "a token is 8 to 128 letters, digits, '-', '_', '.' or '~'", kExitUsage);
}

RequestGuard::RequestGuard(std::string host, uint16_t port, std::string token)
    : host_(tb::text::AsciiLower(host)), port_(port), token_(std::move(token)) {}

bool RequestGuard::HostAllowed(const std::string &host_header) const {
  std::string host, port;
  if (!SplitHostPort(tb::text::AsciiLower(host_header), &host, &port)) return false;
  // Without a port the browser means the scheme's default one.
  if (port.empty() ? port_ != 80 : (!AllDigits(port) || port.size() > 5 || std::stoul(port) != port_)) return false;
  if (host == host_) return true;
  return host == "localhost" || host == "127.0.0.1" || host == "::1";
}

std::string RequestGuard::CookieName() const {
  return "tbacq-token-" + std::to_string(port_);
}

std::string RequestGuard::SetCookie() const {
  return CookieName() + "=" + token_ + "; Path=/; HttpOnly; SameSite=Strict";
}

bool RequestGuard::CookieValid(const std::string &cookie_header) const {
  // name=value pairs separated by ';' and blanks.
  const std::string name = CookieName();
  size_t at = 0;
  while (at < cookie_header.size()) {
    const size_t end = std::min(cookie_header.find(';', at), cookie_header.size());
    std::string pair = cookie_header.substr(at, end - at);
    const size_t first = pair.find_first_not_of(" \t");
    pair = first == std::string::npos ? "" : pair.substr(first);
    const size_t equals = pair.find('=');
    if (equals != std::string::npos && pair.compare(0, equals, name) == 0 && equals == name.size()) {
      std::string value = pair.substr(equals + 1);
      const size_t last = value.find_last_not_of(" \t");
      value = last == std::string::npos ? "" : value.substr(0, last + 1);
      if (TokenValid(value)) return true;
    }
    at = end + 1;
  }
  return false;
}

bool RequestGuard::TokenValid(const std::string &token_header) const {
  if (token_header.size() != token_.size()) return false;
  // Differences are gathered over the full length instead of stopping at the first one, so the
  // time does not tell how many leading characters matched.
  unsigned char difference = 0;
  for (size_t i = 0; i < token_.size(); ++i) difference |= static_cast<unsigned char>(token_header[i] ^ token_[i]);
  return difference == 0;
}

}  // namespace tbacq
