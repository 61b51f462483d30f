#include "shell/core/page_close.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using shell::PageClose;
using Event = PageClose::Event;
using State = PageClose::State;

struct Journey {
    const char* name;
    std::vector<Event> events;
    State end;
    bool isClosedByLastEvent; // the last event let the view go
};

// The ways a close takes, as the engine reports them.
const Journey kJourneys[] = {
    { "page agrees at once", { Event::Requested, Event::LeaveStarted, Event::LeaveCommitted }, State::Closed, true },
    { "cashier chooses to leave", { Event::Requested, Event::ConfirmationShown, Event::LeaveStarted, Event::PageAnswered, Event::LeaveCommitted },
        State::Closed, true },
    { "cashier chooses to stay", { Event::Requested, Event::ConfirmationShown, Event::PageAnswered }, State::Open, false },
    { "asked again after staying", { Event::Requested, Event::ConfirmationShown, Event::PageAnswered, Event::Requested, Event::LeaveStarted, Event::LeaveCommitted },
        State::Closed, true },
    { "hung in beforeunload", { Event::Requested, Event::LimitReached }, State::Closed, true },
    { "hung in unload", { Event::Requested, Event::LeaveStarted, Event::LimitReached }, State::Closed, true },
    // A question on screen is not a hang, however long the cashier takes.
    { "limit while the question is up", { Event::Requested, Event::ConfirmationShown, Event::LimitReached }, State::Confirming, false },
    { "web process ends while asking", { Event::Requested, Event::PageGone }, State::Closed, true },
    { "web process ends on the question", { Event::Requested, Event::ConfirmationShown, Event::PageGone }, State::Closed, true },
    { "way out fails after agreeing", { Event::Requested, Event::LeaveStarted, Event::LeaveFailed }, State::Closed, true },
    // Before the page agreed, a failed way out never closes against the cashier's answer.
    { "way out fails before agreeing", { Event::Requested, Event::ConfirmationShown, Event::LeaveFailed }, State::Open, false },
    // Reports that belong to no close change nothing: the page's own loads and a late answer.
    { "events without a request", { Event::LeaveStarted, Event::LeaveCommitted, Event::PageAnswered, Event::LimitReached, Event::PageGone }, State::Open, false },
    { "a second request while closing", { Event::Requested, Event::Requested, Event::LeaveStarted, Event::Requested }, State::Leaving, false },
    { "nothing after closed", { Event::Requested, Event::LimitReached, Event::Requested, Event::LimitReached }, State::Closed, false },
};

TEST(PageClose, EachJourneyEndsWhereTheCashierAndThePageLeaveIt)
{
    for (const Journey& journey : kJourneys) {
        PageClose close;
        PageClose::Step last;
        for (Event event : journey.events)
            last = close.handle(event);
        EXPECT_EQ(close.state(), journey.end) << journey.name;
        EXPECT_EQ(last.closed, journey.isClosedByLastEvent) << journey.name;
    }
}

TEST(PageClose, TheLimitRunsExceptWhileTheQuestionIsUp)
{
    PageClose close;
    PageClose::Step step = close.handle(Event::Requested);
    EXPECT_TRUE(step.leavePage && step.startLimit);
    step = close.handle(Event::ConfirmationShown);
    EXPECT_TRUE(step.stopLimit && step.askPage);
    EXPECT_FALSE(step.startLimit);
    // Once the cashier agreed, the unload handlers get a limit of their own, and the window may go from the screen.
    step = close.handle(Event::LeaveStarted);
    EXPECT_TRUE(step.stopLimit && step.startLimit && step.hideWindow);
    step = close.handle(Event::LeaveCommitted);
    EXPECT_TRUE(step.stopLimit && step.closed);
}

TEST(PageClose, StayingPutsThePageBackAsItWas)
{
    PageClose close;
    close.handle(Event::Requested);
    close.handle(Event::ConfirmationShown);
    const PageClose::Step step = close.handle(Event::PageAnswered);
    EXPECT_TRUE(step.reopen);
    EXPECT_FALSE(step.closed || step.hideWindow);
    EXPECT_FALSE(close.isClosing());
}

TEST(PageClose, OnlyAPageClosedByTheLimitHasHung)
{
    const std::vector<std::vector<Event>> hung = { { Event::Requested, Event::LimitReached },
        { Event::Requested, Event::LeaveStarted, Event::LimitReached } };
    const std::vector<std::vector<Event>> answered = { { Event::Requested, Event::LeaveStarted, Event::LeaveCommitted },
        { Event::Requested, Event::PageGone, Event::LimitReached },
        { Event::Requested, Event::ConfirmationShown, Event::LimitReached } };
    for (const auto& events : hung) {
        PageClose close;
        for (Event event : events)
            close.handle(event);
        EXPECT_TRUE(close.hasHung()) << events.size();
    }
    for (const auto& events : answered) {
        PageClose close;
        for (Event event : events)
            close.handle(event);
        EXPECT_FALSE(close.hasHung()) << events.size();
    }
}

TEST(PageClose, OnlyRequestsStartedWhileClosingCount)
{
    PageClose close;
    close.noteRequest(); // the page's own traffic
    EXPECT_FALSE(close.hasSentRequests());
    close.handle(Event::Requested);
    close.handle(Event::LeaveStarted);
    close.noteRequest();
    EXPECT_TRUE(close.hasSentRequests());
}

} // namespace
