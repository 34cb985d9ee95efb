// The top of every thread the program starts: what escapes a thread's work (an exception
// nothing below caught, bad_alloc included) ends that thread, not the whole process.
#pragma once

#include <functional>
#include <string>

// Runs `body`, the whole work of a thread, and catches whatever escapes it: one line naming
// the thread and what was caught goes to the thread failure sink. False when something was
// caught. Any thread may call it; it never throws.
bool RunGuarded(const char* threadName, const std::function<void()>& body) noexcept;

// Where those lines go, one call per line, on the failing thread; standard error until set
// (and again after an empty sink). Any thread may call it.
void SetThreadFailureSink(std::function<void(const std::string& line)> sink);
