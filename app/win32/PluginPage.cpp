#include "app/win32/PluginPage.h"

#include "app/win32/Artwork.h"
#include "app/win32/resource.h"
#include "ui/Dialogs.h"
#include "ui/Dpi.h"
#include "ui/Layout.h"
#include "ui/Menus.h"
#include "ui/WideText.h"

namespace {

constexpr int kSplitterHeight = 4;

}  // namespace

const int PluginPage::kTreeId = IDC_MAIN_PLUGIN_TREE;

void PluginPage::Refresh() {
  SetWindowTextGbk(window_.Control(IDC_MAIN_PLUGIN_INFO), "");
  Fill(FillPluginTree(plugins_));
}

void PluginPage::Fill(const PluginTree& tree) {
  HWND control = Tree();
  TreeView_DeleteAllItems(control);
  tree_ = tree;
  for (const PluginTreeNode& group : tree) {
    // Expanded from the start, and expanding in code sends no notice: the open folder now.
    HTREEITEM node = InsertTreeItem(control, TVI_ROOT, group.label, int(TreePictureKind::kFolderOpen), group.data);
    for (const PluginTreeNode& plugin : group.children) {
      const TreePictureKind picture = plugin.isSystem ? TreePictureKind::kGroup : TreePictureKind::kDiscussion;
      InsertTreeItem(control, node, plugin.label, int(picture), plugin.data);
    }
    TreeView_Expand(control, node, TVE_EXPAND);
  }
}

void PluginPage::ShowInfo() {
  HWND control = Tree();
  HTREEITEM selected = TreeView_GetSelection(control);
  std::string text;
  if (selected) {
    TVITEMW item = {};
    item.mask = TVIF_PARAM;
    item.hItem = selected;
    TreeView_GetItem(control, &item);
    const int32_t data = int32_t(item.lParam);
    text = TreeView_GetParent(control, selected) ? BuildPluginInfoText(plugins_, data) : GroupNodeInfoText(data);
  }
  SetWindowTextGbk(window_.Control(IDC_MAIN_PLUGIN_INFO), text);
}

bool PluginPage::SelectedNode(PluginTreeNode* node, HTREEITEM* item) const {
  HWND control = Tree();
  HTREEITEM selected = TreeView_GetSelection(control);
  if (!selected) return false;
  wchar_t label[512] = {};
  TVITEMW fields = {};
  fields.mask = TVIF_PARAM | TVIF_TEXT;
  fields.hItem = selected;
  fields.pszText = label;
  fields.cchTextMax = int(std::size(label));
  TreeView_GetItem(control, &fields);
  node->label = WideToGbk(label);
  node->data = int32_t(fields.lParam);
  node->isGroup = TreeView_GetParent(control, selected) == nullptr;
  if (item) *item = selected;
  return true;
}

void PluginPage::SetNodeData(HTREEITEM item, int32_t oldData, int32_t newData) {
  TVITEMW fields = {};
  fields.mask = TVIF_PARAM;
  fields.hItem = item;
  fields.lParam = newData;
  TreeView_SetItem(Tree(), &fields);
  for (PluginTreeNode& group : tree_) {
    for (PluginTreeNode& plugin : group.children) {
      if (plugin.data == oldData) plugin.data = newData;
    }
  }
}

int PluginPage::ShowNotice(const PluginNotice& notice) {
  if (notice.text.empty()) return IDOK;
  return ::ShowMessageBox(window_.Handle(), notice.title, notice.text, notice.style);
}

bool PluginPage::OnNotify(const NMHDR& header) {
  if (header.idFrom != UINT_PTR(kTreeId)) return false;
  if (header.code == NM_RCLICK) {
    // The menu is about the node under the mouse, which becomes the selected one.
    TVHITTESTINFO hit = {};
    hit.pt = CursorPoint();
    ScreenToClient(header.hwndFrom, &hit.pt);
    if (HTREEITEM item = TreeView_HitTest(header.hwndFrom, &hit)) TreeView_SelectItem(header.hwndFrom, item);
    ShowMenu();
  } else if (header.code == TVN_KEYDOWN) {
    if (reinterpret_cast<const NMTVKEYDOWN&>(header).wVKey == VK_DELETE) UninstallNode();
  } else if (header.code == TVN_SELCHANGEDW) {
    ShowInfo();
  } else {
    return false;
  }
  return true;
}

void PluginPage::ShowMenu() {
  PluginTreeNode node;
  const PluginMenuState state = BuildPluginMenu(plugins_, SelectedNode(&node) ? &node : nullptr);
  std::vector<MenuItem> items = {{IDM_MAIN_PLUGIN_REFRESH, "刷新(&E)"}, {0, nullptr}};
  if (state.installVisible) items.push_back({IDM_MAIN_PLUGIN_INSTALL, "安装(&C)"});
  if (state.toggleVisible) items.push_back({IDM_MAIN_PLUGIN_TOGGLE, state.toggleCaption.c_str()});
  if (state.settingsVisible) items.push_back({IDM_MAIN_PLUGIN_SETTINGS, "设置(&O)"});
  items.push_back({0, nullptr});
  items.push_back({IDM_MAIN_PLUGIN_UNINSTALL, "卸载(&D)", !state.uninstallEnabled});
  RunCommand(RunPopupMenu(window_.Handle(), items.data(), items.size(), CursorPoint()));
}

void PluginPage::RunCommand(int command) {
  switch (command) {
    case IDM_MAIN_PLUGIN_REFRESH:
      Refresh();
      break;
    case IDM_MAIN_PLUGIN_INSTALL:
      InstallFromFile();
      break;
    case IDM_MAIN_PLUGIN_TOGGLE:
      ToggleNode();
      break;
    case IDM_MAIN_PLUGIN_SETTINGS:
      OpenNodeSettings();
      break;
    case IDM_MAIN_PLUGIN_UNINSTALL:
      UninstallNode();
      break;
    default:
      break;
  }
}

void PluginPage::InstallFromFile() {
  std::string chosen;
  if (!ChooseFileToOpen(window_.Handle(), kInstallDialogTitle, kInstallDialogFilter, &chosen)) return;
  const InstallOutcome outcome = InstallPlugin(plugins_, &tree_, runDirectory_, chosen);
  if (outcome.id) Fill(PluginTree(tree_));
  ShowNotice(outcome.notice);
}

void PluginPage::ToggleNode() {
  PluginTreeNode node;
  HTREEITEM item = nullptr;
  if (!SelectedNode(&node, &item) || node.isGroup) return;
  PluginEntry entry;
  if (plugins_.FindById(node.data, &entry) && entry.enabled && ShowNotice(DisableQuestion(node.label)) != IDOK) {
    return;
  }
  const ToggleOutcome outcome = TogglePlugin(plugins_, node.data);
  if (outcome.id) SetNodeData(item, node.data, outcome.id);
  ShowNotice(outcome.notice);
}

void PluginPage::OpenNodeSettings() {
  PluginTreeNode node;
  if (!SelectedNode(&node) || node.isGroup) return;
  // The plug-in's own dialog runs here, on the window thread.
  ShowNotice(OpenPluginSettings(plugins_, node.data, intptr_t(window_.Handle())));
}

void PluginPage::UninstallNode() {
  PluginTreeNode node;
  if (!SelectedNode(&node) || node.isGroup) return;
  if (ShowNotice(UninstallQuestion(node.label)) != IDOK) return;
  const UninstallOutcome outcome = UninstallPlugin(plugins_, node.data);
  if (outcome.removed) Refresh();
  ShowNotice(outcome.notice);
}

// The splitter.

void PluginPage::LayOut(const RECT& page) {
  RECT tree = page, info = page;
  int splitter = (page.bottom - page.top) - window_.Scale(splitterOffset_);
  if (splitter < 0) splitter = 0;
  tree.bottom = page.top + splitter;
  info.top = tree.bottom + window_.Scale(kSplitterHeight);
  if (info.top > info.bottom) info.top = info.bottom;
  MoveControl(Tree(), tree);
  MoveControl(window_.Control(IDC_MAIN_PLUGIN_INFO), info);
  page_ = page;
}

void PluginPage::DragSplitter(int y) {
  // The new offset is the page height minus the splitter's position within the page.
  const int pageHeight = page_.bottom - page_.top;
  int position = y - page_.top;
  if (position < 0) position = 0;
  if (position > pageHeight) position = pageHeight;
  splitterOffset_ = MulDiv(pageHeight - position, kDesignDpi, window_.Dpi());
  LayOut(page_);
}

bool PluginPage::OverSplitter(POINT client) const {
  if (!IsWindowVisible(Tree())) return false;
  const RECT tree = ControlRect(Tree());
  return client.x >= page_.left && client.x < page_.right && client.y >= tree.bottom &&
         client.y < tree.bottom + window_.Scale(kSplitterHeight);
}
