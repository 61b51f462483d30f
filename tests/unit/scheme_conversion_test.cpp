#include "shell/core/scheme_conversion.h"

#include <gtest/gtest.h>

namespace {

using bridge::Header;

TEST(SchemeResponse, HeaderValuesWithUnsendableBytesGoOutEmpty)
{
    bridge::SchemeResponse response;
    response.status = 404;
    response.headers = {
        { "Quarn-Response", "ok" },
        { "X-Tab", "a\tb c" },
        { "X-Newline", "a\r\nSet-Cookie: x=1" },
        { "X-Utf8", "a\xC3\xA7" },
        { "X-Del", "a\x7f" },
        { "X-Nul", std::string("a\0b", 3) },
        { "X-Empty", "" },
    };
    auto answer = shell::engineResponse(response);
    EXPECT_EQ(answer.status, 404);
    EXPECT_EQ(answer.headers, (std::vector<Header> { { "Quarn-Response", "ok" }, { "X-Tab", "a\tb c" }, { "X-Newline", "" }, { "X-Utf8", "" }, { "X-Del", "" }, { "X-Nul", "" }, { "X-Empty", "" } }));
    EXPECT_FALSE(answer.contentType);
}

TEST(SchemeResponse, ContentTypeOnlyWhenSendable)
{
    bridge::SchemeResponse response;
    response.headers = { { "content-type", "application/json; charset=utf-8" } };
    EXPECT_EQ(shell::engineResponse(response).contentType, "application/json; charset=utf-8");
    response.headers = { { "Content-Type", "text/html\xC3\xA7" } };
    auto answer = shell::engineResponse(response);
    EXPECT_FALSE(answer.contentType);
    EXPECT_EQ(answer.headers, (std::vector<Header> { { "Content-Type", "" } }));
}

// A request reaches its handler unless it could mislead it: the same header rules as a page's fetch, so that every
// value a page can send (controls, DEL, UTF-8) gets to the protocol's own checks and their error texts.
TEST(SchemeRequest, RefusedOnlyWhenItCouldMisleadTheHandler)
{
    struct Case {
        std::string method;
        std::string uri;
        std::vector<Header> headers;
        bool isBuilt;
    } cases[] = {
        { "POST", "ipc://localhost/cmd", { { "Quarn-Callback", "12" }, { "Quarn-Callback", "13" }, { "Origin", "null" } }, true },
        { "GET", "quarn://localhost", { { "X", "caf\xC3\xA9\t1" } }, true },
        { "POST", "ipc://localhost/x", { { "Quarn-Invoke-Key", "abc\x01"
                                                               "def" },
                                           { "Quarn-Error", "2\x7f" } },
            true },
        { "GE T", "quarn://localhost", {}, false },
        { "", "quarn://localhost", {}, false },
        { "GET", "", {}, false },
        { "GET", "quarn://localhost", { { "Bad Name", "x" } }, false },
        { "GET", "quarn://localhost", { { "X", "a\r\nQuarn-Invoke-Key: k" } }, false },
        { "GET", "quarn://localhost", { { "X", std::string("a\0b", 3) } }, false },
    };
    for (const Case& c : cases) {
        auto request = shell::buildSchemeRequest(c.method, c.uri, c.headers);
        EXPECT_EQ(request.has_value(), c.isBuilt) << c.method << " " << c.uri;
        // Nothing is dropped or reordered on the way: duplicates and the arrival order are the handler's to judge.
        // The body is not read here: the handler asks for it once it has admitted the request.
        if (request) {
            EXPECT_EQ(request->headers, c.headers);
            EXPECT_FALSE(request->readBody);
        }
    }
}

} // namespace
