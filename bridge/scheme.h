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

/// Reads the request's body when called. The engine can end the process reading a body that page code built from
/// blobs, so a handler calls this only for a request it has already admitted on its headers. Main thread, and only
/// while the handler runs.
using BodyReader = std::function<std::vector<std::uint8_t>()>;

struct SchemeRequest {
    std::string method = "GET";
    std::string uri;
    std::vector<Header> headers; // in arrival order
    BodyReader readBody;         // none: an empty body
};

struct SchemeResponse {
    int status = 200;
    std::vector<Header> headers;
    std::vector<std::uint8_t> body;
};

/// Called once with the answer; safe to call from any thread. Let go of without being called, it fails the request
/// at the network level at once, as a refused connection: the page learns nothing, and the engine lets go of the
/// request and its body.
using SchemeResponder = std::function<void(SchemeResponse)>;

/// First header of that name, compared without regard to ASCII case.
const std::string* findHeader(const std::vector<Header>&, std::string_view name);

} // namespace bridge
