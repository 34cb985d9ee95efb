// A worker's call that must finish on the window thread before the worker goes on: a message
// box whose answer comes before the next step, a modal window. The window thread must never
// wait for the worker while the worker waits here; closing the WindowJobs releases it.
#pragma once
#include <functional>

#include "ui/WindowJobs.h"

// Worker thread (never the window thread). Runs `job` on the window thread and returns once
// it has finished: true. False, at once, when the job was dropped because the WindowJobs
// had closed or closes before the job ran.
bool RunOnWindowThreadAndWait(const JobPoster& poster, std::function<void()> job);
