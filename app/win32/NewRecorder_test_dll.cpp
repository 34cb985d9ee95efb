// A stand-in "New.dll" for the tests: GetNew writes its arguments to the file named by
// ZUVO_NEW_RECORD.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" __declspec(dllexport) int32_t WINAPI GetNew(int32_t window, const char* version) {
  const char* path = std::getenv("ZUVO_NEW_RECORD");
  FILE* record = path ? std::fopen(path, "wb") : nullptr;
  if (!record) return 0;
  std::fprintf(record, "%ld %s", long(window), version);
  std::fclose(record);
  return 1;
}
