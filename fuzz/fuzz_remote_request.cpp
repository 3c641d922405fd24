// The remote view's request reading and answers on any bytes a client may send: the heads one
// after another as a connection would carry them, each answered by the responder over a source
// of four thermometers.

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "net/http_request.h"
#include "net/responder.h"
#include "support/fake_remote_source.h"

namespace {

const std::string token = "0123456789abcdef0123456789abcdef";

// The status, and whether Content-Length matches what follows the head (`head_only`: nothing).
int check_answer(std::string_view a, bool head_only) {
  FUZZ_CHECK(a.starts_with("HTTP/1.1 ") && a.size() > 12);
  int status = 0;
  std::from_chars(a.data() + 9, a.data() + 12, status);
  FUZZ_CHECK(status >= 200 && status < 600);
  const std::size_t end = a.find("\r\n\r\n");
  FUZZ_CHECK(end != std::string_view::npos);
  const std::string_view head = a.substr(0, end + 4);
  FUZZ_CHECK(head.find("\r\nX-Content-Type-Options: nosniff\r\n") != std::string_view::npos);
  const std::size_t cl = head.find("\r\nContent-Length: ");
  FUZZ_CHECK(cl != std::string_view::npos);
  std::size_t length = 0;
  std::from_chars(head.data() + cl + 18, head.data() + head.size(), length);
  FUZZ_CHECK(a.size() - head.size() == (head_only ? 0 : length));
  return status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const Fake_remote_source source = [] {
    Fake_remote_source f = Fake_remote_source::with(4);
    f.graphs = {{1, 1, {{1, 100.5}, {2, 100.25}}}, {1, 2, {{1, 20.5}}}};
    return f;
  }();
  const bool trusted = (data[0] & 1) != 0;
  std::string in(reinterpret_cast<const char*>(data + 1), size - 1);
  Remote::Responder responder(source, token);
  std::string out;
  for (int requests = 0; requests < 64; ++requests) {
    const Remote::Head_result head = Remote::parse_head(in);
    if (head.status == Remote::Head_status::incomplete) {
      FUZZ_CHECK(in.size() < Remote::max_head);
      break;
    }
    out.clear();
    if (head.status != Remote::Head_status::complete) {
      const auto o = responder.answer_error(head.status, out);
      FUZZ_CHECK(o.close && o.status >= 400);
      check_answer(out, false);
      break;
    }
    FUZZ_CHECK(head.length > 0 && head.length <= in.size() && head.length <= Remote::max_head);
    const Remote::Request& r = head.request;
    const Remote::Routing routing = Remote::route(r);
    FUZZ_CHECK(routing.since >= 0);
    const auto o = responder.answer(r, trusted, out);
    const int status = check_answer(out, routing.status == 200 && routing.head && o.status == 200);
    FUZZ_CHECK(status == o.status);
    // Outside the trusted set nothing but the page's files comes without the token.
    if (!trusted && status == 200 && routing.needs_token) {
      const std::string_view given = Remote::bearer_token(r.authorization);
      FUZZ_CHECK(given == token || (routing.route == Remote::Route::page && given.empty() &&
                                    routing.query_token == token));
    }
    if (o.close) break;
    in.erase(0, head.length);
  }
  return 0;
}
