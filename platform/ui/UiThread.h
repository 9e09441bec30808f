#pragma once

#include <functional>

namespace pivrel {

// The one hand-off from worker threads to the user-interface thread.
// Both calls skip the body once the application is terminating; that test is
// made again on the user-interface thread, just before the body would run.

// Queues the body to run later on the user-interface thread, in the order
// queued, and returns at once. Never blocks: safe from any thread, including
// threads the user-interface thread may itself be waiting for.
void QueueToUi(std::function<void()> body);

// Runs the body on the user-interface thread and waits for it to return.
// Called on the user-interface thread, it runs the body directly.
void SynchronizeWithUi(const std::function<void()> &body);

bool ApplicationTerminating();
// Marks the application as terminating; queued bodies from now on are skipped.
void MarkApplicationTerminating();

} // namespace pivrel
