/*
 * Parses the head of an HTTP/1.x request from the bytes received so far and decides what it asks
 * for. parse_head works on a growing buffer: it reports incomplete until the blank line arrives,
 * then fills a Request and gives the number of bytes the head took. route maps that request to a
 * fixed table and reads the query parameters it needs. It only reports whether a token is needed;
 * comparing tokens is left to bearer_token and token_equal. Nothing is kept between calls, so an
 * incomplete head is parsed again from its start.
 */
#include "net/http_request.h"

#include <algorithm>
#include <charconv>

namespace Remote {
namespace {

bool is_tchar(unsigned char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  // A string_view leaves out the literal's terminating null, so a zero byte is not found here, as
  // it would be with strchr.
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// Visible ASCII, space, tab and bytes of 0x80 and above (obs-text).
bool is_field_char(unsigned char c) { return c == '\t' || (c >= 0x20 && c != 0x7f); }

// Characters an origin-form target may hold (RFC 3986 pchar, "/", "?", and "%" escapes).
bool is_target_char(unsigned char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return std::string_view("-._~!$&'()*+,;=:@/?%").find(static_cast<char>(c)) !=
         std::string_view::npos;
}

// Folds ASCII letters only and ignores the locale, which is what header names and tokens need.
bool iequal(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

std::string_view trim_ows(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Comma-separated tokens of a Connection header, without regard to case.
void read_connection(std::string_view value, Request& r) {
  while (!value.empty()) {
    const std::size_t comma = value.find(',');
    const std::string_view item = trim_ows(value.substr(0, comma));
    if (iequal(item, "close")) r.connection_close = true;
    if (iequal(item, "keep-alive")) r.connection_keep_alive = true;
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
}

// Expects exactly one space between the three parts; an extra one ends up in the target or version
// and fails there. The request is changed only after the checks have passed. The path stays
// percent-encoded, and route compares it in that form.
bool parse_request_line(std::string_view line, Request& r) {
  const std::size_t sp1 = line.find(' ');
  if (sp1 == std::string_view::npos || sp1 == 0) return false;
  const std::size_t sp2 = line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos) return false;
  const std::string_view method = line.substr(0, sp1);
  const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  const std::string_view version = line.substr(sp2 + 1);
  if (!std::all_of(method.begin(), method.end(), [](char c) { return is_tchar(c); })) return false;
  if (target.empty() || target.front() != '/') return false;
  if (!std::all_of(target.begin(), target.end(), [](char c) { return is_target_char(c); }))
    return false;
  if (version.size() != 8 || version.substr(0, 7) != "HTTP/1." || version[7] < '0' ||
      version[7] > '9')
    return false;
  r.method = std::string(method);
  const std::size_t q = target.find('?');
  r.path = std::string(target.substr(0, q));
  if (q != std::string_view::npos) r.query = std::string(target.substr(q + 1));
  r.minor_version = version[7] - '0';
  return true;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes form-style text, where '+' is a space. "%41" gives 4 * 16 + 1 = 65, the letter A. On a
// cut or non-hex escape it returns false and `out` holds what was decoded up to there.
bool percent_decode(std::string_view in, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '+') {
      out += ' ';
    } else if (in[i] == '%') {
      if (i + 2 >= in.size()) return false;
      const int hi = hex_digit(in[i + 1]), lo = hex_digit(in[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += in[i];
    }
  }
  return true;
}

}  // namespace

// A complete result's length counts from the start of `bytes`, including the empty lines skipped
// in front. The bad_request and body_not_allowed results returned from the header loop have length
// 0 and an empty request.
Head_result parse_head(std::string_view bytes) {
  Head_result res;
  // Leading empty lines before a request line are allowed by RFC 9112; a client that sends more
  // than a few is not a client.
  std::size_t pos = 0;
  for (int i = 0; i < 4 && bytes.substr(pos, 2) == "\r\n"; ++i) pos += 2;
  const std::size_t end = bytes.find("\r\n\r\n", pos);
  // A head that has its blank line but exceeds max_head takes this branch too, and ends as
  // too_large unless a bad byte is found first.
  if (end == std::string_view::npos || end + 4 > max_head) {
    // A bare LF or a control byte already seen makes waiting for more pointless.
    const std::string_view seen = bytes.substr(0, std::min(bytes.size(), max_head));
    for (std::size_t i = 0; i < seen.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(seen[i]);
      if (c == '\n' && (i == 0 || seen[i - 1] != '\r')) return {Head_status::bad_request, 0, {}};
      // A CR as the last byte seen is not judged, because its LF may still be on the way.
      if (c == '\r' && i + 1 < seen.size() && seen[i + 1] != '\n')
        return {Head_status::bad_request, 0, {}};
      if (c != '\r' && c != '\n' && !is_field_char(c)) return {Head_status::bad_request, 0, {}};
    }
    res.status = bytes.size() >= max_head ? Head_status::too_large : Head_status::incomplete;
    return res;
  }
  res.length = end + 4;
  // Leaves out the final blank line, so the last line has no CRLF behind it and the loop below
  // ends when `eol` is npos. With a request line alone the loop does not run.
  std::string_view head = bytes.substr(pos, end - pos);
  std::size_t eol = head.find("\r\n");
  if (!parse_request_line(head.substr(0, eol), res.request)) {
    res.status = Head_status::bad_request;
    return res;
  }
  bool host = false;
  while (eol != std::string_view::npos) {
    head.remove_prefix(eol + 2);
    eol = head.find("\r\n");
    const std::string_view line = head.substr(0, eol);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return {Head_status::bad_request, 0, {}};
    const std::string_view name = line.substr(0, colon);
    // Also turns down a space before the colon and folded lines, which begin with a space or tab.
    if (!std::all_of(name.begin(), name.end(), [](char c) { return is_tchar(c); }))
      return {Head_status::bad_request, 0, {}};
    const std::string_view raw = line.substr(colon + 1);
    if (!std::all_of(raw.begin(), raw.end(), [](char c) { return is_field_char(c); }) ||
        raw.find_first_of("\r\n") != std::string_view::npos)
      return {Head_status::bad_request, 0, {}};
    const std::string_view value = trim_ows(raw);
    Request& r = res.request;
    if (iequal(name, "host")) {
      if (host) return {Head_status::bad_request, 0, {}};
      host = true;
    } else if (iequal(name, "authorization")) {
      if (!r.authorization.empty()) return {Head_status::bad_request, 0, {}};
      r.authorization = std::string(value);
    } else if (iequal(name, "accept")) {
      // Joins repeated Accept headers into one comma-separated list, which means the same in HTTP.
      if (!r.accept.empty()) r.accept += ", ";
      r.accept += value;
    } else if (iequal(name, "connection")) {
      read_connection(value, r);
    } else if (iequal(name, "transfer-encoding")) {
      return {Head_status::body_not_allowed, 0, {}};
    } else if (iequal(name, "content-length")) {
      // A length of "0" announces no body and is accepted. "12" gives body_not_allowed, while "1a"
      // or an empty value gives bad_request.
      if (value != "0") {
        const bool digits = !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
          return c >= '0' && c <= '9';
        });
        return {digits ? Head_status::body_not_allowed : Head_status::bad_request, 0, {}};
      }
    }
  }
  // HTTP/1.1 requires Host.
  if (res.request.minor_version >= 1 && !host) return {Head_status::bad_request, 0, {}};
  res.status = Head_status::complete;
  return res;
}

// True only when the key occurs exactly once and decodes. A key without '=' counts as found with
// an empty value. The scan goes on after a match to catch a duplicate, so "since=5&since=6"
// returns false although `value` already holds 5; use it only on true. A broken escape in another
// parameter's name also fails the call.
bool query_value(std::string_view query, std::string_view key, std::string& value) {
  bool found = false;
  while (true) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const std::size_t eq = pair.find('=');
    std::string name;
    if (!percent_decode(pair.substr(0, eq), name)) return false;
    if (name == key) {
      if (found) return false;
      found = true;
      if (!percent_decode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1),
                          value))
        return false;
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return found;
}

// Looks up the path before the method, so an unknown path gives 404 whatever the method, and 405
// is kept for known ones. On an error the status is set and the remaining fields must not be
// relied on.
Routing route(const Request& request) {
  Routing r;
  const std::string_view m = request.method;
  const std::string_view p = request.path;
  struct Fixed {
    std::string_view path;
    Route route;
    bool token;
  };
  static constexpr Fixed routes[] = {
      {"/", Route::page, true},
      {"/page.js", Route::page_script, false},
      {"/page.css", Route::page_style, false},
      {"/metrics", Route::metrics, true},
      {"/api/v1/state", Route::state, true},
      {"/api/v1/points", Route::points, true},
  };
  const auto it = std::find_if(std::begin(routes), std::end(routes),
                               [p](const Fixed& f) { return f.path == p; });
  if (it == std::end(routes)) {
    r.status = 404;
    return r;
  }
  if (m != "GET" && m != "HEAD") {
    r.status = 405;
    return r;
  }
  r.head = m == "HEAD";
  r.route = it->route;
  r.needs_token = it->token;
  if (r.route == Route::page) {
    std::string token;
    // A missing, repeated or undecodable token is no error here; query_token is then left as it
    // was.
    if (query_value(request.query, "token", token)) r.query_token = std::move(token);
  } else if (r.route == Route::points) {
    std::string since;
    // Sixteen digits stay below 10^16, which is well inside 64 bits. The digit check also keeps
    // out signs and spaces, so the conversion below reads the whole string.
    if (!query_value(request.query, "since", since) || since.empty() || since.size() > 16 ||
        !std::all_of(since.begin(), since.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      r.status = 400;
      return r;
    }
    std::from_chars(since.data(), since.data() + since.size(), r.since);
  }
  return r;
}

// Goes through the whole expected token without stopping at a difference, so the time taken does
// not tell how many leading bytes matched. The length difference is put in first: for "abc" and
// "abcd" the loop finds no difference, but the result is still false. An empty expected token
// matches nothing, not even an empty one.
bool token_equal(std::string_view expected, std::string_view given) {
  if (expected.empty()) return false;
  unsigned diff = expected.size() != given.size() ? 1u : 0u;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const unsigned char g = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
    diff |= static_cast<unsigned char>(expected[i]) ^ g;
  }
  return diff == 0;
}

// The seven characters include the space after the scheme, which is matched without regard to
// case. Another scheme gives an empty view. The result points into the argument and must not
// outlive it.
std::string_view bearer_token(std::string_view authorization) {
  if (authorization.size() < 7 || !iequal(authorization.substr(0, 7), "bearer ")) return {};
  return trim_ows(authorization.substr(7));
}

}  // namespace Remote
