/*
 * Runs the windowed program once. It builds the shared state, readies DPI, the common controls,
 * OLE and GDI+, and checks the prerequisites, then creates the working folders and runs the login
 * window's message loop. A failed check shows its box and returns before any folder or window is
 * made.
 */
#include "app/win32/Program.h"

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <cstdlib>

#include "app/Startup.h"
#include "app/win32/LoginWindow.h"
#include "ui/Dialogs.h"
#include "ui/Dpi.h"
#include "ui/Picture.h"
#include "webqq/transport/ServiceAddresses.h"
#include "zuvo/platform/Http.h"
#include "zuvo/platform/Process.h"

const char kNoHttpClientVariable[] = "ZUVO_TEST_NO_HTTP_CLIENT";

ProgramState::ProgramState(const std::string& runDirectory) : client(LoadServiceAddresses(runDirectory)) {
  store.runDirectory = runDirectory;
}

namespace {

bool ProgramHttpClientAvailable() {
  // Only the variable's presence is tested, not its value.
  if (std::getenv(kNoHttpClientVariable)) return false;
  return HttpClientAvailable();
}

}  // namespace

int RunRobotProgram() {
  ProgramState program(RunDirectory());
  DeclareProcessDpiAware();
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_LINK_CLASS |
                                                        ICC_BAR_CLASSES | ICC_TREEVIEW_CLASSES | ICC_TAB_CLASSES};
  InitCommonControlsEx(&controls);
  OleInitialize(nullptr);  // the shell's links and the common controls want an apartment
  GdiplusSession gdiplus;

  // The probe is passed in so the variable above can override it.
  const PrerequisiteResult prerequisites = CheckPrerequisites(ProgramHttpClientAvailable);
  if (prerequisites.failed) {
    ShowMessageBox(nullptr, prerequisites.title, prerequisites.text, prerequisites.style);
    OleUninitialize();
    return 0;
  }
  CreateWorkingFolders(program.store.runDirectory);
  {
    // Scoped so the login window is destroyed before OleUninitialize; the loop runs only when Open
    // succeeds.
    LoginWindow login(program);
    if (login.Open()) RunMessageLoop();
  }
  OleUninitialize();
  return 0;
}
