/*
 * Tests LoadoutHub, where a caller enters with a device id, gets a ticket and waits on it until
 * that device changes, the deadline passes or the hub stops. Waits that must block run on their
 * own threads, and the test thread signals only after until_held has seen them counted. With
 * deadlines an hour away, a lost wake-up shows as a hang, not as a pass.
 */
#include "site/loadout_hub.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace mipo::site {
namespace {

using Wait = LoadoutHub::Wait;
using Clock = std::chrono::steady_clock;

// Far enough that a wait which ends did not end by its deadline.
Clock::time_point never() { return Clock::now() + std::chrono::hours(1); }

// Without this, a change could come before a thread has its ticket, and that thread would then
// wait for another one. The loop has no time limit.
void until_held(LoadoutHub const& hub, std::size_t count)
{
    while (hub.held() != count)
        std::this_thread::yield();
}

TEST(LoadoutHub, AChangeWakesOnlyThatDevicesWaiters)
{
    LoadoutHub hub(10);
    auto waiter = [&](char const* id) {
        return std::async(std::launch::async, [&hub, id] {
            auto ticket = hub.enter(id);
            return hub.wait(*ticket, never());
        });
    };
    auto first = waiter("device-a"), second = waiter("device-a"), other = waiter("device-b");
    until_held(hub, 3);
    hub.changed("device-a");
    EXPECT_EQ(first.get(), Wait::changed);
    EXPECT_EQ(second.get(), Wait::changed);
    // Both woken waits have given up their places by the time they return.
    EXPECT_EQ(hub.held(), 1u);
    // Must come before other.get(), which would otherwise block until the deadline.
    hub.stop();
    EXPECT_EQ(other.get(), Wait::stopped);
}

TEST(LoadoutHub, AChangeAfterTheTicketIsNotMissed)
{
    LoadoutHub hub(10);
    auto ticket = hub.enter("device-a");
    hub.changed("device-a"); // lands between the request's read and its wait
    // The ticket marks the moment of entry, so a change after it ends the wait at once, even on
    // the same thread.
    EXPECT_EQ(hub.wait(*ticket, never()), Wait::changed);
    EXPECT_EQ(hub.held(), 0u);
}

TEST(LoadoutHub, AWaitEndsAtItsDeadline)
{
    LoadoutHub hub(10);
    auto ticket = hub.enter("device-a");
    EXPECT_EQ(hub.wait(*ticket, Clock::now()), Wait::timed_out);
}

TEST(LoadoutHub, WaitsBeyondTheCapAreRefusedUntilOneEnds)
{
    LoadoutHub hub(2);
    auto hold = [&](char const* id) {
        return std::async(std::launch::async, [&hub, id] {
            auto ticket = hub.enter(id);
            return hub.wait(*ticket, never());
        });
    };
    auto a = hold("device-a"), b = hold("device-b");
    until_held(hub, 2);
    // Entering succeeds at the cap; it is the wait that is refused. The ticket stays usable and
    // serves two more waits below.
    auto ticket = hub.enter("device-c");
    EXPECT_EQ(hub.wait(*ticket, never()), Wait::refused);
    hub.changed("device-a");
    EXPECT_EQ(a.get(), Wait::changed);
    EXPECT_EQ(hub.wait(*ticket, Clock::now()), Wait::timed_out); // room again
    hub.stop();
    EXPECT_EQ(b.get(), Wait::stopped);
    // A stopped hub answers new waits at once, whatever their deadline.
    EXPECT_EQ(hub.wait(*ticket, never()), Wait::stopped);
}

}
}
