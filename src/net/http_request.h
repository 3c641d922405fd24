#pragma once
// The remote view's HTTP/1.x request heads and routes, in plain C++ so that the fuzz target runs
// exactly what the server runs. The parser is strict on purpose: a request line of method,
// origin-form target and version, header lines of a token name and visible value, no folded
// lines, no body (a Content-Length other than 0 or any Transfer-Encoding is refused), and at
// most max_head bytes up to the blank line. Nothing here allocates beyond the fields it keeps.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Remote {

inline constexpr std::size_t max_head = 8192;

struct Request {
  std::string method;
  std::string path;   // the target up to "?", as sent (never decoded: routes are fixed)
  std::string query;  // after "?", without it
  std::string authorization;
  std::string accept;
  int minor_version = 1;  // HTTP/1.<minor>
  bool connection_close = false;
  bool connection_keep_alive = false;
  // Whether the connection stays open after the answer (HTTP/1.1 unless "close"; HTTP/1.0 only
  // with "keep-alive").
  bool keep_alive() const { return minor_version >= 1 ? !connection_close : connection_keep_alive; }
};

enum class Head_status {
  incomplete,       // no blank line yet, within max_head
  complete,         // `request` and `length` are set
  bad_request,      // 400
  too_large,        // 431: no blank line within max_head
  body_not_allowed  // 413: the request announces a body
};

struct Head_result {
  Head_status status = Head_status::incomplete;
  std::size_t length = 0;  // bytes of the head with its blank line
  Request request;
};

// Reads the head at the start of `bytes` (what arrived so far on a connection).
Head_result parse_head(std::string_view bytes);

enum class Route { page, page_script, page_style, metrics, state, points };

// What the server does with a parsed request: the route and its arguments, or an error status.
struct Routing {
  int status = 200;  // 200: route it; else 400, 404, 405 (Allow: GET, HEAD)
  Route route = Route::page;
  bool head = false;        // HEAD: the answer without its body
  bool needs_token = true;  // false for the page's static script and style
  std::int64_t since = 0;   // points: UTC ms
  std::string query_token;  // page: ?token=, percent-decoded
};

Routing route(const Request& request);

// The value of `key` in a query ("a=1&b=%20"), percent-decoded ("+" is a space). False when the
// key is absent, appears more than once, or its value is not well-formed percent-encoding.
bool query_value(std::string_view query, std::string_view key, std::string& value);

// Equal in time that depends only on `expected`'s length, so that timing tells nothing about how
// much of a guess was right. An empty `expected` matches nothing.
bool token_equal(std::string_view expected, std::string_view given);

// The token of "Bearer <token>" (the scheme without regard to case), else empty.
std::string_view bearer_token(std::string_view authorization);

}  // namespace Remote
