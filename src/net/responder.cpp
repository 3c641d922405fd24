/*
 * Turns a parsed request into response bytes. answer settles the route's error statuses first,
 * then the token, and only then reads the source and renders a body; answer_error covers heads
 * that were refused. Both write through respond, which appends to the caller's string without
 * clearing it. The returned Outcome tells the caller whether to close the connection and whether a
 * token was denied.
 */
#include "net/responder.h"

#include <charconv>

#include "net/exposition.h"

namespace Remote {
namespace {

std::string_view reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 413:
      return "Content Too Large";
    case 431:
      return "Request Header Fields Too Large";
    default:
      return "Service Unavailable";
  }
}

constexpr std::string_view html_type = "text/html; charset=utf-8";
constexpr std::string_view script_type = "text/javascript; charset=utf-8";
constexpr std::string_view style_type = "text/css; charset=utf-8";
constexpr std::string_view json_type = "application/json";
constexpr std::string_view plain_type = "text/plain; charset=utf-8";

}  // namespace

void Responder::respond(int status, std::string_view type, std::string_view body, bool head,
                        bool close, std::string& out, std::string_view extra_header) {
  char num[24];
  out += "HTTP/1.1 ";
  out += std::string_view(num, std::to_chars(num, num + sizeof num, status).ptr);
  out += ' ';
  out += reason(status);
  out += "\r\nContent-Type: ";
  out += type;
  out += "\r\nContent-Length: ";
  // For HEAD this is still the length of the body that GET would send: a body of 120 bytes gives
  // Content-Length: 120 and nothing after the blank line.
  out += std::string_view(num, std::to_chars(num, num + sizeof num, body.size()).ptr);
  out +=
      "\r\nCache-Control: no-store"
      "\r\nContent-Security-Policy: default-src 'self'"
      "\r\nX-Content-Type-Options: nosniff"
      "\r\nReferrer-Policy: no-referrer\r\n";
  // Must be empty or whole header lines, each with its own line end, because the Connection header
  // follows directly.
  out += extra_header;
  out += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
  if (!head) out += body;
}

// The connection closes in each case, because the bytes that follow cannot be taken for a new
// request: they may be the rest of the head, or a body.
Responder::Outcome Responder::answer_error(Head_status status, std::string& out) {
  const int code = status == Head_status::too_large          ? 431
                   : status == Head_status::body_not_allowed ? 413
                                                             : 400;
  respond(code, plain_type, {}, false, true, out);
  return {code, true, false};
}

Responder::Outcome Responder::answer(const Request& request, bool trusted, std::string& out) {
  Outcome o;
  o.close = !request.keep_alive();
  const Routing r = route(request);
  // Settled before the token check, so a 404 or 405 goes out with or without a token.
  if (r.status != 200) {
    o.status = r.status;
    respond(r.status, plain_type, {}, false, o.close, out,
            r.status == 405 ? "Allow: GET, HEAD\r\n" : std::string_view());
    return o;
  }
  if (r.needs_token && !trusted) {
    std::string_view given = bearer_token(request.authorization);
    // The query's token counts only on the page and only when no bearer token was given: a wrong
    // bearer token is not made good by a right ?token=.
    if (given.empty() && r.route == Route::page) given = r.query_token;
    if (!token_equal(token_, given)) {
      o.status = 401;
      o.denied = true;
      respond(401, plain_type, {}, false, o.close, out, "WWW-Authenticate: Bearer\r\n");
      return o;
    }
  }
  body_.clear();
  switch (r.route) {
    case Route::page:
      respond(200, html_type, page_html(), r.head, o.close, out);
      break;
    case Route::page_script:
      respond(200, script_type, page_script(), r.head, o.close, out);
      break;
    case Route::page_style:
      respond(200, style_type, page_style(), r.head, o.close, out);
      break;
    case Route::metrics: {
      const Exposition format = choose_exposition(request.accept);
      source_.thermometers(thermometers_);
      render_metrics(thermometers_, source_.status(), format, body_);
      respond(200, format == Exposition::openmetrics ? openmetrics_type : text_004_type, body_,
              r.head, o.close, out);
      break;
    }
    case Route::state:
      source_.thermometers(thermometers_);
      render_state_json(thermometers_, source_.status(), body_);
      respond(200, json_type, body_, r.head, o.close, out);
      break;
    case Route::points: {
      // `more` is true when max_points_per_request cut the list short; it is passed on to the JSON
      // so that the client can learn there is more to ask for.
      const bool more = source_.points_since(r.since, max_points_per_request, series_);
      render_points_json(series_, more, source_.status().now_utc_ms, body_);
      respond(200, json_type, body_, r.head, o.close, out);
      break;
    }
  }
  return o;
}

}  // namespace Remote
