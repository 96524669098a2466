#include "services/runtime/Background.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace platform {
namespace {

struct Worker {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;

    Worker() {
        // Detached and never joined: the process may end while a sound plays,
        // and ending must not wait for the audio device.
        std::thread([this] { loop(); }).detach();
    }

    void loop() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return !jobs.empty(); });
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            job();
        }
    }
};

}  // namespace

void runInBackground(std::function<void()> job) {
    // Leaked on purpose: it has to outlive every static that could still queue.
    static Worker* worker = new Worker;
    {
        std::lock_guard lock(worker->mutex);
        worker->jobs.push_back(std::move(job));
    }
    worker->wake.notify_one();
}

}  // namespace platform
