#include "shell/core/silent_print_gate.h"

#include "shell/core/web_origin.h"

#include <utility>

namespace shell {

SilentPrintGate::SilentPrintGate(std::string appOrigin)
    : m_appOrigin(std::move(appOrigin))
{
}

void SilentPrintGate::onAnnounced(std::string_view origin, std::int64_t nowUs)
{
    m_isAnnounced = true;
    m_announcedUs = nowUs;
    m_announcedOrigin = origin;
}

bool SilentPrintGate::isAnnounced(std::int64_t nowUs) const
{
    return m_isAnnounced && nowUs - m_announcedUs < kAnnouncementUs;
}

void SilentPrintGate::onNavigated()
{
    m_isAnnounced = false;
    m_announcedOrigin.clear();
}

PrintSource SilentPrintGate::takeRequest(std::string_view topFrameUri, std::int64_t nowUs)
{
    const bool wasAnnounced = isAnnounced(nowUs);
    m_isAnnounced = false;
    const std::string announcedOrigin = std::exchange(m_announcedOrigin, {});
    // An opaque origin ("null") is nobody's, the app's neither.
    if (!wasAnnounced || m_appOrigin == "null" || announcedOrigin != m_appOrigin)
        return PrintSource::Other;
    // The document that announced it and the one the view shows now must both be the app's.
    return windowOrigin(topFrameUri) == m_appOrigin ? PrintSource::AppTopPage : PrintSource::Other;
}

bool SilentPrintGate::tryStartJob(std::int64_t nowUs)
{
    while (!m_starts.empty() && nowUs - m_starts.front() >= kPeriodUs)
        m_starts.pop_front();
    if (m_starts.size() >= kMaxJobs)
        return false;
    m_starts.push_back(nowUs);
    return true;
}

} // namespace shell
