#pragma once
// The remote view's answers: one parsed request head in, the whole HTTP response out (status
// line, headers, body), read from the Remote_source. Plain C++ on the source's thread; the
// server (remote_server.h) decides who is trusted and carries the bytes.
//
// Every answer carries Cache-Control: no-store, Content-Security-Policy: default-src 'self',
// X-Content-Type-Options: nosniff and Referrer-Policy: no-referrer. Outside the trusted set a
// route other than the page's script and style needs "Authorization: Bearer <token>" (the page
// also takes ?token=); a wrong or missing token gets 401 with an empty body.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "net/http_request.h"
#include "net/remote_source.h"

namespace Remote {

inline constexpr std::size_t max_points_per_request = 100000;

class Responder {
 public:
  // `source` outlives the responder. An empty token lets only the trusted set in.
  explicit Responder(const Remote_source& source, std::string token = {})
      : source_(source), token_(std::move(token)) {}

  void set_token(std::string token) { token_ = std::move(token); }

  struct Outcome {
    int status = 200;
    bool close = false;   // close the connection once the answer is sent
    bool denied = false;  // a 401 for a missing or wrong token
  };

  // Appends the answer to `out`.
  Outcome answer(const Request& request, bool trusted, std::string& out);
  // The answer to a head that did not parse (400, 413 or 431); the connection closes after it.
  Outcome answer_error(Head_status status, std::string& out);

 private:
  void respond(int status, std::string_view type, std::string_view body, bool head, bool close,
               std::string& out, std::string_view extra_header = {});

  const Remote_source& source_;
  std::string token_;
  // Reused between requests.
  std::vector<Remote_thermometer> thermometers_;
  std::vector<Remote_series> series_;
  std::string body_;
};

// The page, its script and its style, as built into the program.
std::string_view page_html();
std::string_view page_script();
std::string_view page_style();

}  // namespace Remote
