#pragma once
// What a custom URI scheme hands to its handler, and what the handler answers.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bridge {

struct Header {
    std::string name;
    std::string value;
    bool operator==(const Header&) const = default;
};

struct SchemeRequest {
    std::string method = "GET";
    std::string uri;
    std::vector<Header> headers; // in arrival order
    std::vector<std::uint8_t> body;
};

struct SchemeResponse {
    int status = 200;
    std::vector<Header> headers;
    std::vector<std::uint8_t> body;
};

/// Called once with the answer; safe to call from any thread.
using SchemeResponder = std::function<void(SchemeResponse)>;

/// First header of that name, compared without regard to ASCII case.
const std::string* findHeader(const std::vector<Header>&, std::string_view name);

} // namespace bridge
