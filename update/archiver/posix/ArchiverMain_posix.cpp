// The archiver on Linux, for its tests: arguments in the terminal's encoding.
#include <string>
#include <vector>

#include "update/archiver/Archiver.h"
#include "zuvo/platform/Terminal.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(FromTerminalText(argv[i]));
  return RunArchiverProgram(arguments);
}
