#pragma once

// A stand-in for the main thread's event queue: other threads post jobs, the test thread runs them.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace velinta::test {

class TJobQueue {
public:
    // Usable as a TMainThreadPost.
    std::function<void(std::function<void()>)> Poster() {
        return [this](std::function<void()> job) { Post(std::move(job)); };
    }

    void Post(std::function<void()> job) {
        {
            std::lock_guard lock(FLock);
            FJobs.push_back(std::move(job));
        }
        FPosted.notify_all();
    }

    std::size_t Pending() const {
        std::lock_guard lock(FLock);
        return FJobs.size();
    }

    // Runs the jobs posted so far; returns how many ran.
    std::size_t RunPending() {
        std::deque<std::function<void()>> jobs;
        {
            std::lock_guard lock(FLock);
            jobs.swap(FJobs);
        }
        for (auto &job : jobs) job();
        return jobs.size();
    }

    // Waits up to `limit` for a job to be posted, without running it.
    bool WaitForJob(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::unique_lock lock(FLock);
        return FPosted.wait_for(lock, limit, [&] { return !FJobs.empty(); });
    }

    // Runs jobs as they come until done() holds; false when `limit` passed first.
    template <typename Done>
    bool RunUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            {
                std::unique_lock lock(FLock);
                FPosted.wait_for(lock, std::chrono::milliseconds(10), [&] { return !FJobs.empty(); });
            }
            RunPending();
        }
        return true;
    }

private:
    mutable std::mutex FLock;
    std::condition_variable FPosted;
    std::deque<std::function<void()>> FJobs;
};

}  // namespace velinta::test
