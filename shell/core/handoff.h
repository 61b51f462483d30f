#pragma once
// Marks a value handed from one thread to another through GLib (thread pool queue, idle source). GLib's locks
// are invisible to ThreadSanitizer, which would report the hand-over as a race; these tell it the order.
// They compile to nothing in every other build.

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define BRENVO_THREAD_SANITIZER 1
#endif
#endif

#ifdef BRENVO_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace shell {

/// Before the value is queued.
inline void handOff([[maybe_unused]] void* value)
{
#ifdef BRENVO_THREAD_SANITIZER
    __tsan_release(value);
#endif
}

/// On the receiving thread, before the value is used.
inline void takeOver([[maybe_unused]] void* value)
{
#ifdef BRENVO_THREAD_SANITIZER
    __tsan_acquire(value);
#endif
}

} // namespace shell
