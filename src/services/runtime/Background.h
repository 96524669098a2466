#pragma once
// A single worker thread for calls that may block on a device or a server
// (sound, speech), so that the windows never wait on them.
#include <functional>

namespace platform {

// Runs `job` on the worker, after the jobs queued before it.
void runInBackground(std::function<void()> job);

}  // namespace platform
