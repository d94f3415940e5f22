/*
 * Keeps a per-thread list of wait hooks and one process-wide cancel flag; waits ask SliceMs how
 * long to sleep, and Pause sleeps in those slices, calling the hooks between them until its time
 * is up or a cancel is seen. A calling flag stops a wait inside a hook from running the hooks
 * again.
 */
#include "BlockingWait.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <thread>
#include <vector>

namespace BlockingWait {

namespace {

std::atomic<bool> cancelRequested{false};

struct ThreadHooks {
    std::vector<const TWaitHook*> hooks;
    bool calling = false;
};

ThreadHooks& threadHooks()
{
    // thread_local gives each thread its own list, so hooks set on one thread never run on
    // another.
    thread_local ThreadHooks hooks;
    return hooks;
}

} // namespace

TWaitHook::TWaitHook(std::function<void()> Hook)
    : m_hook(std::move(Hook))
{
    threadHooks().hooks.push_back(this);
}

TWaitHook::~TWaitHook()
{
    auto& hooks = threadHooks().hooks;
    hooks.erase(std::remove(hooks.begin(), hooks.end(), this), hooks.end());
}

bool HasHooks()
{
    const ThreadHooks& t = threadHooks();
    return !t.calling && !t.hooks.empty();
}

void CallHooks()
{
    ThreadHooks& t = threadHooks();
    if (t.calling)
        return;
    t.calling = true;
    // The guard clears calling even if a hook throws, so later waits still run the hooks.
    struct Done {
        bool& calling;
        ~Done() { calling = false; }
    } done{t.calling};
    // A hook may remove hooks (its message loop ends a transfer, say): each is looked up again before it
    // is called.
    const std::vector<const TWaitHook*> snapshot = t.hooks;
    for (const TWaitHook* hook : snapshot)
        if (std::find(t.hooks.begin(), t.hooks.end(), hook) != t.hooks.end())
            (*hook)();
}

int SliceMs(int RemainingMs)
{
    if (!HasHooks())
        return RemainingMs;
    return RemainingMs < 0 ? HookIntervalMs : std::min(RemainingMs, HookIntervalMs);
}

void Pause(unsigned Ms)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(Ms);
    while (!CancelRequested()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0)
            return;
        const int slice = SliceMs(int(std::min<long long>(left, std::numeric_limits<int>::max())));
        std::this_thread::sleep_for(std::chrono::milliseconds(slice));
        // No hooks after the last slice: when the slice covered all that was left, the pause is
        // over.
        if (slice < left)
            CallHooks();
    }
}

void RequestCancel() { cancelRequested = true; }

void WithdrawCancel() { cancelRequested = false; }

bool CancelRequested() { return cancelRequested; }

} // namespace BlockingWait
