/*
 * Covers the request side of the remote view without a socket. A head is parsed from raw bytes,
 * the parsed request is routed to a status and a page, and the token is fetched from the query or
 * the Authorization header and compared. Each stage is tested alone with tables of inputs, so a
 * new rule usually means a new row. The server relies on the difference between an incomplete
 * head, for which it can wait, and the statuses that refuse one.
 */
#include "net/http_request.h"

#include <gtest/gtest.h>

namespace {

using Remote::Head_status;

TEST(Http_head, WellFormedHeadGivesItsFields) {
  // Two requests in one buffer, as a client that does not wait for answers sends them. The header
  // names differ in case, Accept comes twice, and a Content-Length of 0 is no body.
  const std::string head =
      "GET /api/v1/points?since=17&token=x HTTP/1.1\r\nHost: lab:9466\r\n"
      "Authorization: Bearer abc\r\nAccept: text/plain\r\naccept: */*\r\n"
      "Connection: keep-alive, Upgrade\r\nContent-Length: 0\r\n\r\nGET / HTTP/1.1\r\n";
  const Remote::Head_result r = Remote::parse_head(head);
  ASSERT_EQ(r.status, Head_status::complete);
  // The length must end just where the second request starts; searching from offset 10 skips the
  // first "GET /". A wrong length would spoil the next parse on the same connection.
  EXPECT_EQ(r.length, head.find("GET /", 10));
  EXPECT_EQ(r.request.method, "GET");
  EXPECT_EQ(r.request.path, "/api/v1/points");
  EXPECT_EQ(r.request.query, "since=17&token=x");
  EXPECT_EQ(r.request.authorization, "Bearer abc");
  // Repeated Accept lines are joined by a comma in their order, as one list.
  EXPECT_EQ(r.request.accept, "text/plain, */*");
  EXPECT_TRUE(r.request.keep_alive());
}

TEST(Http_head, KeepAliveByVersionAndConnection) {
  // HTTP/1.1 stays open unless told to close, HTTP/1.0 closes unless told to stay. The option is
  // matched without regard to case, and the 1.0 heads pass without a Host, which 1.1 must have.
  const std::pair<const char*, bool> cases[] = {
      {"GET / HTTP/1.1\r\nHost: a\r\n\r\n", true},
      {"GET / HTTP/1.1\r\nHost: a\r\nConnection: Close\r\n\r\n", false},
      {"GET / HTTP/1.0\r\n\r\n", false},
      {"GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", true},
  };
  for (const auto& [text, keep] : cases) {
    const auto r = Remote::parse_head(text);
    ASSERT_EQ(r.status, Head_status::complete) << text;
    EXPECT_EQ(r.request.keep_alive(), keep) << text;
  }
}

TEST(Http_head, StrictAboutWhatItReads) {
  // A head cut short is incomplete, but only within the size limit: the unfinished head with 8200
  // x is already too large, so waiting for more has an end. A body is told apart from nonsense:
  // length 5 is body_not_allowed, length -1 a bad request.
  const std::pair<std::string, Head_status> cases[] = {
      {"GET / HTTP/1.1\r\nHost: a\r\n", Head_status::incomplete},
      {"GET / HTTP/1.1\r\nHo", Head_status::incomplete},
      {"", Head_status::incomplete},
      {"GET / HTTP/1.1\nHost: a\n\n", Head_status::bad_request},  // bare line feeds
      {"GET / HTTP/1.1\r\nHost: a\rb\r\n\r\n", Head_status::bad_request},
      {"GET / HTTP/1.1\r\n\r\n", Head_status::bad_request},  // no Host
      {"GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", Head_status::bad_request},
      {"GET  / HTTP/1.1\r\nHost: a\r\n\r\n", Head_status::bad_request},
      {"GET http://x/ HTTP/1.1\r\nHost: a\r\n\r\n", Head_status::bad_request},
      {"GET / HTTP/2.0\r\nHost: a\r\n\r\n", Head_status::bad_request},
      {"GET /a b HTTP/1.1\r\nHost: a\r\n\r\n", Head_status::bad_request},
      {"GET /\x01 HTTP/1.1\r\nHost: a\r\n\r\n", Head_status::bad_request},
      {"GET / HTTP/1.1\r\nHost: a\r\n folded\r\n\r\n", Head_status::bad_request},
      {"GET / HTTP/1.1\r\nHost: a\r\nBad Name: x\r\n\r\n", Head_status::bad_request},
      {"GET / HTTP/1.1\r\nHost: a\r\nX: \x7f\r\n\r\n", Head_status::bad_request},
      {"GET / HTTP/1.1\r\nHost: a\r\nAuthorization: a\r\nAuthorization: b\r\n\r\n",
       Head_status::bad_request},
      {"GET / HTTP/1.1\r\nHost: a\r\nContent-Length: 5\r\n\r\n", Head_status::body_not_allowed},
      {"GET / HTTP/1.1\r\nHost: a\r\nContent-Length: -1\r\n\r\n", Head_status::bad_request},
      {"GET / HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n",
       Head_status::body_not_allowed},
      {std::string("GET / HTTP/1.1\r\nHost: a\r\nX: ") + std::string(8200, 'x'),
       Head_status::too_large},
      {std::string("GET / HTTP/1.1\r\nHost: a\r\nX: ") + std::string(8200, 'x') + "\r\n\r\n",
       Head_status::too_large},
  };
  for (const auto& [text, want] : cases)
    EXPECT_EQ(Remote::parse_head(text).status, want) << text.substr(0, 80);
}

TEST(Http_head, HeadOfExactlyTheLimitIsRead) {
  const std::string start = "GET / HTTP/1.1\r\nHost: a\r\nX: ";
  // The 4 is the closing CR LF CR LF, which counts towards the limit. Subtracting 3 instead below
  // makes the head one byte too long.
  const std::string fits =
      start + std::string(Remote::max_head - start.size() - 4, 'x') + "\r\n\r\n";
  ASSERT_EQ(fits.size(), Remote::max_head);
  EXPECT_EQ(Remote::parse_head(fits).status, Head_status::complete);
  const std::string over =
      start + std::string(Remote::max_head - start.size() - 3, 'x') + "\r\n\r\n";
  EXPECT_EQ(Remote::parse_head(over).status, Head_status::too_large);
}

TEST(Http_route, FixedRoutesAndMethods) {
  struct Case {
    const char* method;
    const char* path;
    const char* query;
    int status;
    Remote::Route route;
  };
  using R = Remote::Route;
  // For refused requests the route column is only a filler, since it is compared for status 200
  // alone. The since value must be there once and hold digits only; the 17-digit one is refused
  // too.
  const Case cases[] = {
      {"GET", "/", "", 200, R::page},
      {"HEAD", "/metrics", "", 200, R::metrics},
      {"GET", "/api/v1/state", "", 200, R::state},
      {"GET", "/api/v1/points", "since=1767225600000", 200, R::points},
      {"GET", "/api/v1/points", "", 400, R::page},
      {"GET", "/api/v1/points", "since=-5", 400, R::page},
      {"GET", "/api/v1/points", "since=12345678901234567", 400, R::page},
      {"GET", "/api/v1/points", "since=1&since=2", 400, R::page},
      {"GET", "/api/v1/points", "since=1x", 400, R::page},
      {"POST", "/metrics", "", 405, R::page},
      {"DELETE", "/api/v1/state", "", 405, R::page},
      {"GET", "/metrics/", "", 404, R::page},
      {"GET", "/../etc/passwd", "", 404, R::page},
      {"GET", "/%6detrics", "", 404, R::page},  // paths are never decoded
      {"GET", "/index.html", "", 404, R::page},
  };
  for (const Case& c : cases) {
    Remote::Request req;
    req.method = c.method;
    req.path = c.path;
    req.query = c.query;
    const Remote::Routing r = Remote::route(req);
    EXPECT_EQ(r.status, c.status) << c.method << ' ' << c.path << '?' << c.query;
    if (c.status == 200) {
      EXPECT_EQ(r.route, c.route) << c.path;
    }
  }
  Remote::Request req;
  req.method = "HEAD";
  req.path = "/api/v1/points";
  // Leading zeros are decimal, so 0042 is 42 and not octal 34. The token beside it does not
  // disturb the reading.
  req.query = "token=t&since=0042";
  const Remote::Routing r = Remote::route(req);
  EXPECT_TRUE(r.head);
  EXPECT_EQ(r.since, 42);
  req = {};
  req.method = "GET";
  req.path = "/page.js";
  EXPECT_FALSE(Remote::route(req).needs_token);
  req.path = "/";
  // In a query %2B is a plus sign and a bare plus is a blank, so the token reads "a+b c".
  req.query = "token=a%2Bb+c";
  EXPECT_EQ(Remote::route(req).query_token, "a+b c");
}

TEST(Http_query, ValuesArePercentDecodedAndMustBeUnique) {
  std::string v;
  EXPECT_TRUE(Remote::query_value("a=1&b=x%20y", "b", v));
  EXPECT_EQ(v, "x y");
  // A name without an equals sign is present with an empty value. False is kept for a name that is
  // missing, repeated or followed by a broken escape.
  EXPECT_TRUE(Remote::query_value("a", "a", v));
  EXPECT_EQ(v, "");
  EXPECT_FALSE(Remote::query_value("a=1&a=2", "a", v));
  EXPECT_FALSE(Remote::query_value("a=%4", "a", v));
  EXPECT_FALSE(Remote::query_value("a=%zz", "a", v));
  EXPECT_FALSE(Remote::query_value("", "a", v));
  // Names are decoded before they are matched: %61 is the letter a.
  EXPECT_TRUE(Remote::query_value("%61=3", "a", v));
  EXPECT_EQ(v, "3");
}

TEST(Http_token, ComparisonAndBearer) {
  EXPECT_TRUE(Remote::token_equal("0123abcd", "0123abcd"));
  EXPECT_FALSE(Remote::token_equal("0123abcd", "0123abce"));
  EXPECT_FALSE(Remote::token_equal("0123abcd", "0123abc"));
  EXPECT_FALSE(Remote::token_equal("0123abcd", "0123abcd0"));
  // Two empty tokens must not be equal, or a server with no token set would let in a request that
  // sends an empty one.
  EXPECT_FALSE(Remote::token_equal("", ""));
  // The scheme is matched in either case and blanks around the token are dropped. Another scheme,
  // or no token after it, gives an empty string, which never compares equal.
  EXPECT_EQ(Remote::bearer_token("Bearer  tok "), "tok");
  EXPECT_EQ(Remote::bearer_token("bearer tok"), "tok");
  EXPECT_EQ(Remote::bearer_token("Basic dG9r"), "");
  EXPECT_EQ(Remote::bearer_token("Bearer"), "");
}

}  // namespace
