// The main window's plug-in page: the plug-in tree over the information box with a splitter
// between them, the page's menu and its commands. The plug-in manager does the work and names
// the message boxes; the page asks the questions and redraws the tree. Its two controls are
// the main window's (IDC_MAIN_PLUGIN_TREE, IDC_MAIN_PLUGIN_INFO). Window thread.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "pluginhost/PluginManager.h"
#include "ui/Window.h"

class PluginPage {
 public:
  PluginPage(const WindowBase& window, PluginList& plugins, const std::string& runDirectory)
      : window_(window), plugins_(plugins), runDirectory_(runDirectory) {}
  PluginPage(const PluginPage&) = delete;
  PluginPage& operator=(const PluginPage&) = delete;

  // The tree as the manager lists it now, the information box emptied.
  void Refresh();
  // The tree and information box within `page` (client pixels), the splitter between them.
  void LayOut(const RECT& page);
  // WM_NOTIFY from the tree; true when handled.
  bool OnNotify(const NMHDR& header);
  // The menu for the selected node, and its commands as their items' ids.
  void ShowMenu();
  void RunCommand(int command);

  // The splitter, dragged with the main window's mouse messages (client coordinates).
  bool OverSplitter(POINT client) const;
  void DragSplitter(int y);
  // The information box's height at 96 dpi: it stays when the window's height changes.
  int SplitterOffset() const { return splitterOffset_; }

 private:
  HWND Tree() const { return window_.Control(kTreeId); }
  void Fill(const PluginTree& tree);
  void ShowInfo();
  // The selected node as its data; false when nothing is selected.
  bool SelectedNode(PluginTreeNode* node, HTREEITEM* item = nullptr) const;
  void SetNodeData(HTREEITEM item, int32_t oldData, int32_t newData);
  // Shows a command's message box, if it has one; the button pressed.
  int ShowNotice(const PluginNotice& notice);
  void InstallFromFile();
  void ToggleNode();
  void OpenNodeSettings();
  void UninstallNode();

  static const int kTreeId;
  const WindowBase& window_;
  PluginList& plugins_;
  const std::string& runDirectory_;
  PluginTree tree_;  // as shown, kept so that a redraw after an install shows the same ids
  RECT page_ = {};
  int splitterOffset_ = 120;
};
