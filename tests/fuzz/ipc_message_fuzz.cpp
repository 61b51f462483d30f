// The posted-message parser (message transport): any text from the page gives a request or an error text for the
// console, never a crash or a runaway recursion. A parsed message keeps its fields.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "bridge/invoke_request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = bridge::parseIpcMessage(text, "https://app.brenvo.com.br/");
    if (auto* error = std::get_if<bridge::ProtocolError>(&parsed)) {
        // The console text ends with the position of the problem.
        if (error->message.find(" at line ") == std::string::npos)
            std::abort();
        return 0;
    }
    const auto& request = std::get<bridge::InvokeRequest>(parsed);
    if (request.url != "https://app.brenvo.com.br/")
        std::abort();
    if (!std::holds_alternative<nlohmann::json>(request.body))
        std::abort(); // the message transport always carries JSON
    return 0;
}
