/*
 * Prerequisite checks run as a fixed table of probes, and the first probe that fails gives the
 * warning box to show before the program ends. The working folders are created under the run
 * directory when missing.
 */
#include "app/Startup.h"

#include "zuvo/platform/File.h"
#include "zuvo/platform/Http.h"

namespace {

// The password hash is our own code, so the script engine it once needed is always there.
bool PasswordHashAvailable() { return true; }

struct Prerequisite {
  bool (*available)();
  const char* missingText;
};

}  // namespace

PrerequisiteResult CheckPrerequisites(bool (*httpClientAvailable)()) {
  // The HTTP client probe comes first, so when it is missing its text is reported even if later
  // checks fail too.
  const Prerequisite checks[] = {
      {httpClientAvailable, "您的系统没有安装WinHttp.WinHttpRequest.5.1所以无法启动！"},
      {PasswordHashAvailable, "您的系统没有安装ScriptControl所以无法启动！"},
  };
  PrerequisiteResult result;
  for (const Prerequisite& check : checks) {
    if (!check.available()) {
      result.failed = true;
      result.title = "警告";
      result.text = check.missingText;
      result.style = {MessageBoxIcon::kExclamation, MessageBoxButtons::kOk};
      // Only the first failure is reported; a result with no failure keeps failed false and empty
      // texts.
      break;
    }
  }
  return result;
}

// The program's own form uses the platform's HTTP client probe.
PrerequisiteResult CheckPrerequisites() { return CheckPrerequisites(HttpClientAvailable); }

void CreateWorkingFolders(std::string_view runDirectory) {
  for (const char* name : {"\\Thesaurus", "\\libzpl"}) {
    std::string folder = std::string(runDirectory) + name;
    // The result of CreateFolder is not checked, and a folder that already exists is left alone,
    // contents included.
    if (!PathExists(folder)) CreateFolder(folder);
  }
}
