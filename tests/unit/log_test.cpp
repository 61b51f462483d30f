#include "shell/core/log.h"

#include <gtest/gtest.h>

namespace {

TEST(LogUrl, AddressesLoseWhatMayCarryASecret)
{
    const std::pair<const char*, const char*> cases[] = {
        { "https://app.brenvo.com.br/venda?cliente=123&token=abc#recibo", "https://app.brenvo.com.br/venda" },
        { "https://caixa:senha@app.brenvo.com.br:8443/", "https://app.brenvo.com.br:8443/" },
        { "http://127.0.0.1:4000/a/b?", "http://127.0.0.1:4000/a/b" },
        { "data:text/html,<p>sale 42</p>", "data:" },
        { "about:blank", "about:blank" },
        { "not a url", "(endereço inválido)" },
    };
    for (const auto& [url, logged] : cases)
        EXPECT_EQ(shell::logUrl(url), logged) << url;
}

} // namespace
