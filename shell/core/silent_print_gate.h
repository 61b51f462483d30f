#pragma once
// Which print requests may go straight to the saved printer. The engine tells neither the frame nor the origin of a
// print request, and a silent print prints the whole top page: so only a request that the hosted app's top page
// announced just before may print silently, and no more than a few in a short time.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace shell {

/// Where a print request came from, as far as the silent route cares.
enum class PrintSource {
    AppTopPage, // the top page, showing the hosted app's origin, announced it
    Other,      // a frame, another origin, or a request nobody announced
};

/// Main thread; times are monotonic microseconds.
class SilentPrintGate {
public:
    static constexpr int kMaxJobs = 3;
    static constexpr std::int64_t kPeriodUs = 10'000'000;
    /// An announcement comes within moments of its request, before or after it; an older one is nobody's.
    static constexpr std::int64_t kAnnouncementUs = 1'000'000;

    /// The origin ("scheme://host[:port]") of the hosted app's URL.
    explicit SilentPrintGate(std::string appOrigin);

    /// The top page's own script said that it calls print() now, from a document of that origin. Only the top
    /// document can say it; it says it just before it asks the engine, but the two reach the program apart.
    void onAnnounced(std::string_view origin, std::int64_t nowUs);
    /// Whether an announcement waits for its request.
    bool isAnnounced(std::int64_t nowUs) const;
    /// The top frame shows another document: what the one before announced counts no more.
    void onNavigated();

    /// Where the request that the engine passes on now comes from, with the URI the top frame shows; each
    /// announcement is taken by the one request that follows it.
    PrintSource takeRequest(std::string_view topFrameUri, std::int64_t nowUs);

    /// Whether one more silent job may start at that time (fewer than kMaxJobs in the kPeriodUs before it); a job
    /// that may is counted.
    bool tryStartJob(std::int64_t nowUs);

private:
    std::string m_appOrigin;
    bool m_isAnnounced = false;
    std::int64_t m_announcedUs = 0;
    std::string m_announcedOrigin;
    std::deque<std::int64_t> m_starts;
};

} // namespace shell
