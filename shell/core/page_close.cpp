#include "shell/core/page_close.h"

namespace shell {

PageClose::Step PageClose::handle(Event event)
{
    Step step;
    switch (event) {
    case Event::Requested:
        // A second request while the page closes changes nothing: the first one is still on its way.
        if (m_state == State::Open) {
            m_state = State::Asking;
            step.leavePage = step.startLimit = true;
        }
        break;
    case Event::ConfirmationShown:
        // The cashier may take any time to answer; the question itself shows that the page is not hung.
        if (m_state == State::Asking) {
            m_state = State::Confirming;
            step.stopLimit = step.askPage = true;
        }
        break;
    case Event::LeaveStarted:
        // The unload handlers get a limit of their own.
        if (m_state == State::Asking || m_state == State::Confirming) {
            m_state = State::Leaving;
            step.stopLimit = step.startLimit = step.hideWindow = true;
        }
        break;
    case Event::PageAnswered:
        // Only an answer that comes while the question is up means that the cashier chose to stay: when the page
        // agreed, the navigation away is reported before the answer.
        if (m_state == State::Confirming) {
            m_state = State::Open;
            step.reopen = true;
        }
        break;
    case Event::LeaveCommitted:
        if (m_state == State::Leaving) {
            m_state = State::Closed;
            step.stopLimit = step.closed = true;
        }
        break;
    case Event::LeaveFailed:
        // Once the page agreed, a way out that breaks does not keep the window. Before, the page may have been
        // kept by the cashier's answer: the window then stays, and a new request asks again.
        if (m_state == State::Leaving) {
            m_state = State::Closed;
            step.stopLimit = step.closed = true;
        } else if (isClosing()) {
            m_state = State::Open;
            step.stopLimit = step.reopen = true;
        }
        break;
    case Event::LimitReached:
        if (m_state == State::Asking || m_state == State::Leaving) {
            m_state = State::Closed;
            m_hasHung = true;
            step.closed = true;
        }
        break;
    case Event::PageGone:
        if (isClosing()) {
            m_state = State::Closed;
            step.stopLimit = step.closed = true;
        }
        break;
    }
    return step;
}

void PageClose::noteRequest()
{
    if (isClosing())
        m_hasSentRequests = true;
}

} // namespace shell
