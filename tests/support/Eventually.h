// Waiting in a test for what another thread brings about.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

// Polls cond until it holds, for at most ten seconds (a stuck rig fails the test instead of hanging).
inline bool Eventually(const std::function<bool()>& cond)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
