/*
 * Asks each process listed under a name to end, counting successes.
 */
#include "zuvo/platform/Process.h"

int EndProcessesNamed(const std::string& programName) {
  int ended = 0;
  for (ProcessId id : ProcessIdsNamed(programName)) {
    if (EndProcess(id, 0, 5000)) ++ended;
  }
  return ended;
}
