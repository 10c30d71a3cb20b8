// The checks every request of the viewer passes before it reaches the camera:
// the Host header must name the listening address or localhost (so that a
// foreign name resolved to this machine is refused), every request must carry
// the run's token (in the page's cookie or in the header X-Tbacq-Token), and
// every request that changes something must carry it in the header.
#pragma once

#include <cstdint>
#include <string>

namespace tbacq {

// "ADDR:PORT" of --listen; IPv6 addresses in brackets ("[::1]:8080").
struct ListenAddress {
  std::string host;  // as given, without brackets
  uint16_t port = 0;
};

// Throws ToolError (usage) for a malformed address or port.
ListenAddress ParseListenAddress(const std::string &text);

// True for an address of 127.0.0.0/8, ::1, and the name "localhost".
bool IsLoopback(const std::string &address);

// A fresh random token (32 hex digits); and the check of a token the user chose.
std::string NewToken();
// Throws ToolError (usage) unless the text is 8 to 128 letters, digits, '-', '_', '.' or '~'.
void CheckTokenText(const std::string &token);

class RequestGuard {
 public:
  // `host` and `port` as the server listens (the port actually bound).
  RequestGuard(std::string host, uint16_t port, std::string token);

  // The Host header of a request names this server.
  bool HostAllowed(const std::string &host_header) const;
  // The token header carries the run's token (compared in constant time).
  bool TokenValid(const std::string &token_header) const;
  // One Cookie header carries the run's token in this server's cookie.
  bool CookieValid(const std::string &cookie_header) const;

  // The cookie of this server's page, named for its port, so that views on
  // two ports of one machine keep their own; and the Set-Cookie value that
  // hands it to the browser: for this site's own requests only, out of the
  // reach of scripts.
  std::string CookieName() const;
  std::string SetCookie() const;

  const std::string &token() const { return token_; }

 private:
  std::string host_;
  uint16_t port_;
  std::string token_;
};

}  // namespace tbacq
