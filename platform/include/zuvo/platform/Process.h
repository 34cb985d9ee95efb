// The running program and the other programs it starts, opens or ends. Paths, names and
// command lines are GBK.
#pragma once

#include <string>
#include <vector>

// The folder holding the running program, GBK, without a trailing separator.
std::string RunDirectory();

using ProcessId = unsigned long;

// The running processes whose program file is named exactly `programName` (no folder; case
// counts), this one left out.
std::vector<ProcessId> ProcessIdsNamed(const std::string& programName);

// Ends the process with `exitCode` and waits up to `waitMs` for it to be gone; true when it went.
bool EndProcess(ProcessId id, int exitCode, int waitMs);

// Ends every other process named `programName` (see ProcessIdsNamed), waiting a little for
// each, so that its files can be replaced. Returns how many were ended.
int EndProcessesNamed(const std::string& programName);

// Runs `commandLine` without a window in `workingDirectory` (empty: this one), waits until it
// ends and returns its exit code; kNotStarted when it could not be started. The wait has no
// bound: never on a window thread.
constexpr int kNotStarted = -1;
int RunHiddenAndWait(const std::string& commandLine, const std::string& workingDirectory);

// Starts `program` with `arguments` (one command-line string, quoted by the caller) in
// `workingDirectory` and does not wait for it; false when it could not be started.
bool StartProgram(const std::string& program, const std::string& arguments, const std::string& workingDirectory);

// Hands `target` (a program, a folder or a web address) to the system's "open"; false when it
// was refused.
bool OpenThroughShell(const std::string& target, const std::string& workingDirectory = "");
