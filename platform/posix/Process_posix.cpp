#include <dirent.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "zuvo/platform/Clock.h"
#include "zuvo/platform/File.h"
#include "zuvo/platform/Process.h"
#include "zuvo/platform/Text.h"

extern char** environ;

namespace {

// `gbk` quoted for the shell as one word (no GBK trail byte is a quote).
std::string ShellWord(const std::string& gbk) {
  std::string quoted = "'";
  for (char c : gbk) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Starts `/bin/sh -c script` (GBK) in `folder` (empty: this one); 0 when it could not be started.
pid_t SpawnShell(const std::string& script, const std::string& folder) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string systemFolder = GbkToUtf8(folder);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, systemFolder.c_str());
  const std::string systemScript = GbkToUtf8(script);
  const char* arguments[] = {"/bin/sh", "-c", systemScript.c_str(), nullptr};
  pid_t child = 0;
  const int failed = posix_spawn(&child, "/bin/sh", &actions, nullptr, const_cast<char**>(arguments), environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed ? 0 : child;
}

// The exit code of a child, waited for; kNotStarted when the shell could not run the command.
int WaitForChild(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return kNotStarted;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// True while the process exists and has not ended (an ended child not yet waited for counts
// as gone).
bool ProcessRunning(ProcessId id) {
  std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const size_t nameEnd = line.rfind(')');
  return nameEnd != std::string::npos && nameEnd + 2 < line.size() && line[nameEnd + 2] != 'Z';
}

}  // namespace

std::string RunDirectory() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  return ParentFolder(Utf8ToGbk(std::string(path, size_t(n))));
}

std::vector<ProcessId> ProcessIdsNamed(const std::string& programName) {
  std::vector<ProcessId> ids;
  DIR* processes = opendir("/proc");
  if (!processes) return ids;
  const std::string wanted = GbkToUtf8(programName);
  const ProcessId self = ProcessId(getpid());
  while (dirent* entry = readdir(processes)) {
    char* end = nullptr;
    const unsigned long id = std::strtoul(entry->d_name, &end, 10);
    if (*end != '\0' || id == 0 || id == self) continue;
    char path[PATH_MAX];
    const ssize_t n = readlink(("/proc/" + std::string(entry->d_name) + "/exe").c_str(), path, sizeof path - 1);
    if (n <= 0) continue;
    const std::string program(path, size_t(n));
    if (program.substr(program.rfind('/') + 1) == wanted) ids.push_back(id);
  }
  closedir(processes);
  return ids;
}

// A signal carries no exit code: the process ends as killed.
bool EndProcess(ProcessId id, int /*exitCode*/, int waitMs) {
  if (kill(pid_t(id), SIGKILL) != 0) return false;
  const int64_t deadline = SteadyMilliseconds() + waitMs;
  while (ProcessRunning(id)) {
    if (SteadyMilliseconds() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

int RunHiddenAndWait(const std::string& commandLine, const std::string& workingDirectory) {
  const pid_t child = SpawnShell(commandLine, workingDirectory);
  return child ? WaitForChild(child) : kNotStarted;
}

bool StartProgram(const std::string& program, const std::string& arguments, const std::string& workingDirectory) {
  if (access(GbkToUtf8(program).c_str(), X_OK) != 0) return false;
  const pid_t child = SpawnShell("exec " + ShellWord(program) + " " + arguments, workingDirectory);
  if (!child) return false;
  // Nobody waits for it otherwise, and an ended child would stay in the process table.
  std::thread([child] { WaitForChild(child); }).detach();
  return true;
}

bool OpenThroughShell(const std::string& target, const std::string& workingDirectory) {
  if (access("/usr/bin/xdg-open", X_OK) != 0) return false;
  return StartProgram("/usr/bin/xdg-open", ShellWord(target), workingDirectory);
}
