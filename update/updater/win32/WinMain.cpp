// ZuvoUpdater.exe PACKAGE-ADDRESS PROGRAM [SHA256=DIGEST]: ends every running robot, downloads
// the package, checks it against DIGEST when given, unpacks it over the run directory and starts
// PROGRAM from there. Any other command line ends it at once, without a window.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include "ui/WideText.h"
#include "update/check/UpdateOffer.h"
#include "update/updater/win32/UpdaterWindow.h"
#include "zuvo/platform/File.h"
#include "zuvo/platform/Process.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!arguments) return 0;
  UpdaterOptions options;
  if (count == 4) options.packageSha256 = PackageSha256From(WideToGbk(arguments[3]));
  if ((count != 3 && count != 4) || (count == 4 && options.packageSha256.empty())) {
    LocalFree(arguments);
    return 0;
  }
  options.packageUrl = WideToGbk(arguments[1]);
  options.programToStart = WideToGbk(arguments[2]);
  LocalFree(arguments);
  options.runDirectory = RunDirectory();
  options.settings = UpdateTaskSettings();

  // The robot's name is fixed, whatever the second argument says.
  EndProcessesNamed("ZuvoRobot.exe");
  UpdaterWindow window(options);
  // A download paused by an earlier run goes on; anything else there is stale.
  if (!DownloadEngine::HasSavedTask(window.PackagePath(), options.packageUrl)) RemoveFile(window.PackagePath());

  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  if (window.Open()) window.RunModal();
  return 0;
}
