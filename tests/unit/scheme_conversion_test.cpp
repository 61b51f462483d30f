#include "shell/scheme_conversion.h"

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
    EXPECT_EQ(answer.headers, (std::vector<Header> {
        { "Quarn-Response", "ok" }, { "X-Tab", "a\tb c" }, { "X-Newline", "" }, { "X-Utf8", "" }, { "X-Del", "" }, { "X-Nul", "" },
        { "X-Empty", "" } }));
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

TEST(SchemeRequest, BuiltFromWhatTheEngineGives)
{
    auto request = shell::buildSchemeRequest("POST", "ipc://localhost/cmd", { { "Quarn-Callback", "12" }, { "Origin", "null" } });
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->uri, "ipc://localhost/cmd");
    EXPECT_EQ(request->headers, (std::vector<Header> { { "Quarn-Callback", "12" }, { "Origin", "null" } }));
    EXPECT_FALSE(request->readBody);
}

TEST(SchemeRequest, RefusedWhenItCouldMisleadTheHandler)
{
    EXPECT_FALSE(shell::buildSchemeRequest("GE T", "quarn://localhost", {}));
    EXPECT_FALSE(shell::buildSchemeRequest("", "quarn://localhost", {}));
    EXPECT_FALSE(shell::buildSchemeRequest("GET", "", {}));
    EXPECT_FALSE(shell::buildSchemeRequest("GET", "quarn://localhost", { { "Bad Name", "x" } }));
    EXPECT_FALSE(shell::buildSchemeRequest("GET", "quarn://localhost", { { "X", "a\r\nQuarn-Invoke-Key: k" } }));
    EXPECT_TRUE(shell::buildSchemeRequest("GET", "quarn://localhost", { { "X", "caf\xC3\xA9\t1" } }));
}

} // namespace
