/*
 * Runs the plug-in page's commands on a PluginList. LoadPlugin is the one way in: it maps the DLL,
 * asks GetZpl for the record, copies the record and its texts, and stores the entry. Scanning,
 * installing and enabling all go through it. The tree, the information text and the menu read only
 * those copies, so they also work for plug-ins that are not loaded. Loading leaves the DLL mapped,
 * so FillPluginTree and AddPluginNode first release the DLLs of disabled entries; scanned or
 * installed plug-ins therefore end up listed but unloaded.
 */
#include "pluginhost/PluginManager.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "zuvo/platform/FileFinder.h"
#include "pluginhost/HostFunctions.h"
#include "pluginhost/PeExports.h"
#include "zuvo/platform/DynLib.h"
#include "zuvo/platform/File.h"

const char kInstallDialogTitle[] = "请选择要安装的插件(*.zpl)";
const char kInstallDialogFilter[] = "Zuvo插件(*.zpl)|*.zpl|所有文件|*.*";

namespace {

const char kSystemGroupLabel[] = "系统插件";
const char kExtensionGroupLabel[] = "扩展插件";

// A zero address gives an empty text, which becomes the empty tree label of a nameless plug-in.
// Otherwise the text is read inside the DLL, so this must run while the DLL is still loaded.
std::string CopyPluginText(intptr_t address) {
  return address ? std::string(reinterpret_cast<const char*>(address)) : std::string();
}

PluginTexts CopyPluginTexts(const PluginInfo& info) {
  return {CopyPluginText(info.name), CopyPluginText(info.description), CopyPluginText(info.author),
          CopyPluginText(info.email), CopyPluginText(info.otherInfo)};
}

// A group is appended the first time a plug-in needs it, so the order of the groups follows the
// list. The returned pointer points into `tree` and is used before anything more is pushed.
PluginTreeNode* GroupNodeFor(PluginTree* tree, bool system) {
  int32_t data = system ? kSystemGroupNodeData : kExtensionGroupNodeData;
  for (PluginTreeNode& node : *tree) {
    if (node.data == data) return &node;
  }
  PluginTreeNode group;
  group.label = system ? kSystemGroupLabel : kExtensionGroupLabel;
  group.data = data;
  group.isGroup = true;
  group.isSystem = system;
  tree->push_back(std::move(group));
  return &tree->back();
}

void AppendPluginNode(PluginTree* tree, const PluginEntry& entry) {
  bool system = IsSystemPlugin(entry.info);
  PluginTreeNode node;
  node.label = entry.texts.name;
  node.data = entry.id;
  node.isSystem = system;
  GroupNodeFor(tree, system)->children.push_back(std::move(node));
}

PluginNotice Notice(std::string text, const char* title, MessageBoxIcon icon,
                    MessageBoxButtons buttons = MessageBoxButtons::kOk) {
  return {std::move(text), title, {icon, buttons}};
}

}  // namespace

int32_t LoadPlugin(PluginList& list, std::string_view path, bool enabled) {
  DynLib* lib = LoadDynLib(path);
  if (!lib) return 0;
  auto getZpl = reinterpret_cast<ZplGetZpl>(FindDynLibSymbol(lib, "GetZpl"));
  if (!getZpl) {
    FreeDynLib(lib);
    return 0;
  }
  PluginEntry entry;
  entry.path = std::string(path);
  entry.enabled = enabled;
  entry.id = list.TakeNextPluginId();  // before the store, so an entry about to be replaced counts
  // A zero answer rejects the file. No LoadedModule owns `lib` yet, so it is freed here directly.
  intptr_t record = getZpl(reinterpret_cast<intptr_t>(&GetHostFunction));
  if (record == 0) {
    FreeDynLib(lib);
    return 0;
  }
  // The text slots are addresses inside the DLL, so the strings are copied now, while it is
  // mapped.
  std::memcpy(&entry.info, reinterpret_cast<const void*>(record), sizeof entry.info);
  entry.texts = CopyPluginTexts(entry.info);
  entry.module = std::make_shared<LoadedModule>(lib);
  // Read before the move, which empties `entry`.
  int32_t id = entry.id;
  list.StorePluginEntry(std::move(entry));
  return id;
}

std::vector<std::string> ScanPlugins(PluginList& list, std::string_view runDirectory) {
  std::vector<std::string> rejected;
  for (const std::string& path : FindFilesRecursive(std::string(runDirectory) + "\\libzpl", ".zpl")) {
    if (LoadPlugin(list, path, false) == 0) rejected.push_back(path);
  }
  return rejected;
}

PluginTree FillPluginTree(PluginList& list) {
  // Enabled plug-ins keep their DLL, so refreshing the tree never interrupts them.
  list.ReleaseDisabledModules();
  PluginTree tree;
  for (const PluginEntry& entry : list.Entries()) AppendPluginNode(&tree, entry);
  return tree;
}

void AddPluginNode(PluginList& list, PluginTree* tree, std::string_view path) {
  list.ReleaseDisabledModules();
  PluginEntry entry;
  if (list.FindByPath(path, &entry)) AppendPluginNode(tree, entry);
}

// Group data 0 and 1 can never equal a plug-in id, which is 1000 or more, so one search serves
// both kinds of node.
const PluginTreeNode* FindPluginNode(const PluginTree& tree, int32_t data) {
  for (const PluginTreeNode& group : tree) {
    if (group.data == data) return &group;
    for (const PluginTreeNode& node : group.children) {
      if (node.data == data) return &node;
    }
  }
  return nullptr;
}

std::string BuildPluginInfoText(const PluginList& list, int32_t id) {
  PluginEntry entry;
  // Only copies are read. For the system probe, versionMajor 3 and versionMinor 14 print as
  // "3.14".
  if (!list.FindById(id, &entry)) return "";
  const PluginTexts& t = entry.texts;
  return "插件名称：" + t.name + " (" + std::to_string(entry.info.versionMajor) + "." +
         std::to_string(entry.info.versionMinor) + "版)\r\n插件说明：" + t.description + "\r\n插件路径：" +
         entry.path + "\r\n\r\n----- 插件的作者信息 -----\r\n插件作者：" + t.author + "\r\n电子信箱：" + t.email +
         "\r\n其它信息：" + t.otherInfo;
}

std::string GroupNodeInfoText(int32_t data) {
  return data == kSystemGroupNodeData ? "此分组是用来展示系统及官方插件等" : "此分组是用来展示扩展及第三方插件等";
}

PluginMenuState BuildPluginMenu(const PluginList& list, const PluginTreeNode* selected) {
  PluginMenuState menu;
  PluginEntry entry;
  // No selection, a group, or an id that is no longer listed all keep the defaults.
  if (!selected || selected->isGroup || !list.FindById(selected->data, &entry)) return menu;
  menu.installVisible = false;
  menu.toggleVisible = true;
  menu.toggleCaption = entry.enabled ? "停用(&E)" : "启用(&S)";
  menu.settingsVisible = entry.info.hasSettings != 0;
  menu.uninstallEnabled = true;
  return menu;
}

InstallOutcome InstallPlugin(PluginList& list, PluginTree* tree, std::string_view runDirectory,
                             std::string_view chosenFile) {
  InstallOutcome outcome;
  // Reads the export names without loading the file. This is a substring match only, so LoadPlugin
  // below has the last word.
  if (ReadExportNames(chosenFile).find("GetZpl") == std::string::npos) {
    outcome.notice = Notice("无效的插件，无法安装。", "提示", MessageBoxIcon::kError);
    return outcome;
  }
  std::string base = FileBaseName(chosenFile);
  std::string target = std::string(runDirectory) + "\\libzpl\\" + base + ".zpl";
  PluginEntry existing;
  // Refused only when the path is listed and the file is still on disk. A listed path whose file
  // was deleted is installed again and replaces its entry in place.
  if (list.FindByPath(target, &existing) && PathExists(target)) {
    outcome.notice = Notice("插件“" + base + "”已经有安装。", "警告", MessageBoxIcon::kExclamation);
    return outcome;
  }
  // A file chosen inside "libzpl" under its own target name is neither copied onto itself
  // nor deleted when it fails to load: it is the user's file.
  bool copied = chosenFile != target;
  if (copied && !CopyFileTo(chosenFile, target, true)) {
    outcome.notice = Notice("插件安装失败。", "错误", MessageBoxIcon::kError);
    return outcome;
  }
  // Loaded disabled; AddPluginNode then releases the DLL again.
  outcome.id = LoadPlugin(list, target, false);
  if (outcome.id == 0) {
    if (copied) RemoveFile(target);
    outcome.notice = Notice("插件安装失败。", "错误", MessageBoxIcon::kError);
    return outcome;
  }
  AddPluginNode(list, tree, target);
  outcome.notice = Notice("插件安装成功。", "提示", MessageBoxIcon::kInformation);
  return outcome;
}

PluginNotice DisableQuestion(std::string_view label) {
  return Notice("确定要停用“" + std::string(label) + "”吗？\r\n\r\n停用将会关闭该插件的一切操作", "警告",
                MessageBoxIcon::kExclamation, MessageBoxButtons::kOkCancel);
}

PluginNotice UninstallQuestion(std::string_view label) {
  return Notice("确定要卸载“" + std::string(label) + "”吗？", "询问", MessageBoxIcon::kQuestion,
                MessageBoxButtons::kOkCancel);
}

// A disabled plug-in is loaded afresh and gets a new id that takes the old entry's place. An
// unknown id or a failed load, such as a deleted file, gives id 0 and the error notice, and the
// entry stays as it was.
ToggleOutcome TogglePlugin(PluginList& list, int32_t id) {
  ToggleOutcome outcome;
  PluginEntry entry;
  if (list.FindById(id, &entry)) {
    if (entry.enabled) {
      list.DisablePlugin(id);
      outcome.id = id;
      return outcome;
    }
    outcome.id = LoadPlugin(list, entry.path, true);
    outcome.enabled = outcome.id != 0;
  }
  if (outcome.id == 0) outcome.notice = Notice("插件启用失败，插件不存在。", "错误", MessageBoxIcon::kError);
  return outcome;
}

PluginNotice OpenPluginSettings(PluginList& list, int32_t id, intptr_t ownerWindow) {
  PluginEntry entry;
  if (list.FindById(id, &entry) && entry.enabled) {
    // The result is not used, so an enabled plug-in without onSettings still gets no notice.
    list.CallSettings(id, ownerWindow);
    return {};
  }
  return Notice("你必须先启用该插件才能对其进行设置。", "警告", MessageBoxIcon::kExclamation);
}

namespace {

// Windows keeps a DLL's file from being deleted while it is mapped, and a notification may
// still be inside the plug-in, or the system may not have unmapped it yet: retry for a
// moment. Bounded, so a plug-in that waits for the window thread costs a second, not a hang.
bool DeletePluginFile(PluginList& list, const std::string& path) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  for (;;) {
    if (!PathExists(path) || RemoveFile(path)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A DLL whose last call has returned since its release is freed now, which may unlock its
    // file.
    list.FreeIdleReleasedModules();
  }
}

}  // namespace

// Disabling first releases the DLL before the delete. The entry is taken out only once the file is
// gone, so a failed delete leaves it listed and disabled. An unknown id gets the same failure
// notice.
UninstallOutcome UninstallPlugin(PluginList& list, int32_t id) {
  UninstallOutcome outcome;
  PluginEntry entry;
  bool found = list.FindById(id, &entry);
  if (found) list.DisablePlugin(id);
  if (found && DeletePluginFile(list, entry.path)) {
    list.RemovePlugin(id);
    outcome.removed = true;
    outcome.notice = Notice("卸载成功。", "提示", MessageBoxIcon::kInformation);
    return outcome;
  }
  outcome.notice = Notice("卸载失败，请手动删除。", "error", MessageBoxIcon::kExclamation);
  return outcome;
}

// UnloadAll's default wait of 5000 ms applies.
void UnloadAllPlugins(PluginList& list) { list.UnloadAll(); }
