#pragma once
// Closing a page as a browser closes a tab: the page is asked first (its beforeunload handlers run, and the engine
// shows its confirmation when the page asks to stay), then left, so that its pagehide and unload handlers run too and
// the requests they send (an open sale saved, a clean log-out) go out. A page that does not answer within a limit
// is closed all the same: a hung page must not keep the till's window open.

namespace shell {

/// How long a page may take to let itself be closed; the time its confirmation is on screen does not count.
inline constexpr unsigned kPageCloseLimitMs = 5000;
/// How long a closed window keeps its pages' web process when they sent requests while closing, so that those
/// leave it before it ends.
inline constexpr unsigned kCloseRequestGraceMs = 2000;

/// One page's way from a close request to closed. The glue reports what the engine does and carries out the steps.
class PageClose {
public:
    enum class State {
        Open,       // not closing
        Asking,     // the page is being left; its beforeunload handlers run
        Confirming, // the engine asks the cashier whether to leave the page
        Leaving,    // the page agreed; its pagehide and unload handlers run
        Closed,     // the view may go
    };
    enum class Event {
        Requested,         // the window is to close
        ConfirmationShown, // the engine shows its leave-the-page question
        LeaveStarted,      // the navigation away from the page started: the page agreed
        PageAnswered,      // the page ran script again: its confirmation is gone and the page stayed
        LeaveCommitted,    // the page is gone
        LeaveFailed,       // the navigation away failed
        LimitReached,      // the page did not answer in time
        PageGone,          // its web process ended: nothing of the page is left to run
    };
    /// What the glue does for an event, in this order.
    struct Step {
        bool leavePage = false; // start the navigation away from the page
        bool stopLimit = false;
        bool startLimit = false; // a new limit from now
        bool askPage = false;    // ask the page for something that it answers only once its confirmation is gone
        bool hideWindow = false; // the cashier agreed: the window may disappear while the page unloads
        bool reopen = false;     // the page stays open as it was
        bool closed = false;     // the view may go
        bool operator==(const Step&) const = default;
    };

    Step handle(Event);
    State state() const { return m_state; }
    bool isClosing() const { return m_state != State::Open && m_state != State::Closed; }

    /// A request that the page started while it was closing; the program then gives such requests time to leave.
    void noteRequest();
    bool hasSentRequests() const { return m_hasSentRequests; }
    /// The page was closed by the limit: its web process does not answer.
    bool hasHung() const { return m_hasHung; }

private:
    State m_state = State::Open;
    bool m_hasSentRequests = false;
    bool m_hasHung = false;
};

} // namespace shell
