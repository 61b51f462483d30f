/*
 * Makes the invoke key by drawing 16 bytes from a random source and encoding them as text. The
 * system source loops until the span is full, and a failure yields no key rather than a weak one.
 */
#include "bridge/invoke_key.h"

#include "bridge/z85.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace bridge {

namespace {

bool readUrandom(std::span<std::uint8_t> out)
{
    int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file or an error leaves done short, which the final comparison reports as
        // failure.
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    ::close(fd);
    return done == out.size();
}

} // namespace

bool osRandomBytes(std::span<std::uint8_t> out)
{
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::getrandom(out.data() + done, out.size() - done, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // The fallback refills the whole span from its start.
        if (n < 0)
            return errno == ENOSYS && readUrandom(out); // kernels older than 3.17
        done += std::size_t(n);
    }
    return true;
}

std::optional<std::string> makeInvokeKey(const RandomSource& random)
{
    // Z85 turns 4 bytes into 5 characters, so 16 become 20.
    std::array<std::uint8_t, 16> bytes {};
    if (!random(bytes))
        return std::nullopt;
    return z85Encode(bytes);
}

} // namespace bridge
