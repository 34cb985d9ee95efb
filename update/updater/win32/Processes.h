// The few process operations the updater needs from Windows.
#pragma once
#include <string>

// Terminates every other process whose executable name is exactly `exeName` (case counts)
// and waits a little for each to be gone, so that its files can be replaced. Returns how
// many were terminated.
int EndProcessesNamed(const std::wstring& exeName);

// Runs `commandLine` without a window in `workingDirectory`, waits until it ends and returns
// its exit code; kNotStarted when it could not be started. Not on a window thread: the wait
// has no bound.
constexpr int kNotStarted = -1;
int RunHiddenAndWait(const std::string& commandLine, const std::string& workingDirectory);

// Hands `target` (a program or an address) to the shell's "open"; false when the shell refused.
bool OpenThroughShell(const std::string& target, const std::string& workingDirectory = "");
