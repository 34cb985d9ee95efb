// zuvo-drive.exe: the test driver that reads and drives the windows of another process. With
// arguments, each argument is one command; without, commands come one per line on standard
// input, so that a test keeps one driver open (a Wine process start costs about a second).
// Every command gets one JSON line on standard output. Window handles cross as numbers.
#include "Drive.h"

#include <commctrl.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <functional>
#include <iostream>
#include <set>
#include <string>

#include "zuvo/platform/Process.h"
#include "zuvo/platform/Text.h"

std::string WideToUtf8(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(size_t(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), size, nullptr, nullptr);
  return utf8;
}

std::wstring Utf8ToWide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring wide(size_t(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), size);
  return wide;
}

std::wstring ReadText(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, kDefaultDeadlineMs, &length)) return L"";
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), LPARAM(text.data()), SMTO_NORMAL, kDefaultDeadlineMs,
                           &copied)) {
    return L"";
  }
  text.resize(std::min<size_t>(copied, length));
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

namespace {

Json RectOf(const RECT& rect) { return Json::array({rect.left, rect.top, rect.right, rect.bottom}); }

unsigned long long HandleNumber(HWND window) { return reinterpret_cast<UINT_PTR>(window); }
HWND HandleFrom(const Json& number) { return reinterpret_cast<HWND>(UINT_PTR(number.get<unsigned long long>())); }

}  // namespace

Json WindowRecord(HWND window) {
  DWORD processId = 0;
  DWORD threadId = GetWindowThreadProcessId(window, &processId);
  RECT rect = {};
  GetWindowRect(window, &rect);
  return Json{{"hwnd", HandleNumber(window)},  {"title", WideToUtf8(ReadText(window))},
              {"class", WideToUtf8(ClassOf(window))}, {"pid", processId},
              {"tid", threadId},                  {"rect", RectOf(rect)},
              {"visible", IsWindowVisible(window) != 0}, {"enabled", IsWindowEnabled(window) != 0}};
}

namespace {

// Deliveries whose handler finished, by number: a callback may come after Deliver gave up.
std::set<ULONG_PTR> gFinishedDeliveries;
ULONG_PTR gLastDelivery = 0;

void CALLBACK DeliveryFinished(HWND, UINT, ULONG_PTR delivery, LRESULT) { gFinishedDeliveries.insert(delivery); }

void PumpDriverMessages(DWORD waitMs) {
  MsgWaitForMultipleObjectsEx(0, nullptr, waitMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

BOOL CALLBACK CollectWindow(HWND window, LPARAM windows) {
  if (IsWindowVisible(window)) reinterpret_cast<std::set<HWND>*>(windows)->insert(window);
  return TRUE;
}

std::set<HWND> VisibleThreadWindows(DWORD threadId) {
  std::set<HWND> windows;
  EnumThreadWindows(threadId, CollectWindow, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

}  // namespace

bool Deliver(HWND target, UINT message, WPARAM wParam, LPARAM lParam, DWORD deadlineMs) {
  DWORD threadId = GetWindowThreadProcessId(target, nullptr);
  std::set<HWND> before = VisibleThreadWindows(threadId);
  ULONG_PTR delivery = ++gLastDelivery;
  if (!SendMessageCallbackW(target, message, wParam, lParam, DeliveryFinished, delivery)) return false;
  DWORD start = GetTickCount();
  for (;;) {
    PumpDriverMessages(10);
    if (gFinishedDeliveries.erase(delivery)) return true;
    // Nothing tells another process that a window appeared: look again after each slice.
    for (HWND window : VisibleThreadWindows(threadId)) {
      if (!before.count(window)) return false;
    }
    if (GetTickCount() - start >= deadlineMs) return false;
  }
}

namespace {

// ---- Finding windows and controls ----

struct WindowQuery {
  std::wstring title, className;
  bool anyTitle = true, anyClass = true;
  DWORD processId = 0;
  bool hidden = false;  // hidden windows count too
};

WindowQuery QueryFrom(const Json& command) {
  WindowQuery query;
  if (command.contains("title")) query.title = Utf8ToWide(command["title"].get<std::string>()), query.anyTitle = false;
  if (command.contains("class")) query.className = Utf8ToWide(command["class"].get<std::string>()), query.anyClass = false;
  query.processId = command.value("pid", 0u);
  query.hidden = command.value("hidden", false);
  return query;
}

bool Matches(HWND window, const WindowQuery& query) {
  if (!query.hidden && !IsWindowVisible(window)) return false;
  if (query.processId) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId != query.processId) return false;
  }
  if (!query.anyClass && ClassOf(window) != query.className) return false;
  return query.anyTitle || ReadText(window) == query.title;
}

struct WindowSearch {
  const WindowQuery* query;
  std::vector<HWND> found;
};

BOOL CALLBACK MatchTopLevel(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<WindowSearch*>(parameter);
  if (Matches(window, *search->query)) search->found.push_back(window);
  return TRUE;
}

std::vector<HWND> FindTopLevel(const WindowQuery& query) {
  WindowSearch search = {&query, {}};
  EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Waits for the first top-level window that `command` describes (or, with "gone", for none).
HWND WaitForWindow(const Json& command, bool gone, bool* timedOut) {
  WindowQuery query = QueryFrom(command);
  DWORD deadline = command.value("timeout", kDefaultDeadlineMs);
  DWORD start = GetTickCount();
  for (;;) {
    std::vector<HWND> found = FindTopLevel(query);
    if (gone ? found.empty() : !found.empty()) {
      *timedOut = false;
      return found.empty() ? nullptr : found.front();
    }
    if (GetTickCount() - start >= deadline) {
      *timedOut = true;
      return nullptr;
    }
    PumpDriverMessages(20);
  }
}

BOOL CALLBACK CollectChild(HWND window, LPARAM children) {
  reinterpret_cast<std::vector<HWND>*>(children)->push_back(window);
  return TRUE;
}

std::vector<HWND> ChildrenOf(HWND window) {
  std::vector<HWND> children;
  EnumChildWindows(window, CollectChild, reinterpret_cast<LPARAM>(&children));
  return children;
}

// Captions compare without their access key ("&X", or "(&X)" after a Chinese caption) and
// without an accelerator after a tab.
std::wstring Caption(std::wstring text) {
  size_t tab = text.find(L'\t');
  if (tab != std::wstring::npos) text.resize(tab);
  size_t key = text.find(L"(&");
  if (key != std::wstring::npos && key + 3 < text.size() && text[key + 3] == L')') text.erase(key, 4);
  std::wstring plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'&' && i + 1 < text.size()) ++i;
    plain += text[i];
  }
  return plain;
}

bool CaptionMatches(const std::wstring& text, const std::wstring& wanted) {
  return text == wanted || Caption(text) == wanted;
}

// A control: "control" (its handle), or inside "window" by "id", by "text", or the
// "index"-th (from 0) of "class".
HWND FindControl(const Json& command, std::string* error) {
  if (command.contains("control")) return HandleFrom(command["control"]);
  if (!command.contains("window")) {
    *error = "no window given";
    return nullptr;
  }
  HWND window = HandleFrom(command["window"]);
  if (!command.contains("id") && !command.contains("text") && !command.contains("class")) return window;
  int index = command.value("index", 0);
  for (HWND child : ChildrenOf(window)) {
    if (command.contains("id") && GetDlgCtrlID(child) != command["id"].get<int>()) continue;
    if (command.contains("class") && ClassOf(child) != Utf8ToWide(command["class"].get<std::string>())) continue;
    if (command.contains("text") && !CaptionMatches(ReadText(child), Utf8ToWide(command["text"].get<std::string>()))) {
      continue;
    }
    if (index-- == 0) return child;
  }
  *error = "no such control";
  return nullptr;
}

Json ControlRecord(HWND window, HWND control) {
  RECT rect = {};
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
  std::wstring className = ClassOf(control);
  Json record = {{"hwnd", HandleNumber(control)},
                 {"id", GetDlgCtrlID(control)},
                 {"class", WideToUtf8(className)},
                 {"text", WideToUtf8(ReadText(control))},
                 {"rect", RectOf(rect)},
                 {"visible", IsWindowVisible(control) != 0},
                 {"enabled", IsWindowEnabled(control) != 0},
                 {"parent", HandleNumber(GetParent(control))}};
  LONG style = GetWindowLongW(control, GWL_STYLE);
  LONG kind = style & BS_TYPEMASK;
  bool checkable = kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_RADIOBUTTON ||
                   kind == BS_AUTORADIOBUTTON || kind == BS_3STATE || kind == BS_AUTO3STATE;
  if (lstrcmpiW(className.c_str(), WC_BUTTONW) == 0 && checkable) {
    DWORD_PTR state = 0;
    SendMessageTimeoutW(control, BM_GETCHECK, 0, 0, SMTO_NORMAL, kDefaultDeadlineMs, &state);
    record["checked"] = state == BST_CHECKED;
  }
  if (lstrcmpiW(className.c_str(), WC_EDITW) == 0) record["password"] = (style & ES_PASSWORD) != 0;
  return record;
}

// ---- Names for messages and keys ----

struct NamedNumber {
  const char* name;
  unsigned long long value;
};

const NamedNumber kNames[] = {
    {"WM_NULL", WM_NULL},         {"WM_CLOSE", WM_CLOSE},       {"WM_COMMAND", WM_COMMAND},
    {"WM_SYSCOMMAND", WM_SYSCOMMAND}, {"WM_KEYDOWN", WM_KEYDOWN}, {"WM_KEYUP", WM_KEYUP},
    {"WM_CHAR", WM_CHAR},         {"WM_LBUTTONDOWN", WM_LBUTTONDOWN}, {"WM_LBUTTONUP", WM_LBUTTONUP},
    {"WM_LBUTTONDBLCLK", WM_LBUTTONDBLCLK}, {"WM_RBUTTONDOWN", WM_RBUTTONDOWN}, {"WM_RBUTTONUP", WM_RBUTTONUP},
    {"WM_CONTEXTMENU", WM_CONTEXTMENU}, {"WM_APP", WM_APP},     {"SC_MINIMIZE", SC_MINIMIZE},
    {"SC_RESTORE", SC_RESTORE},   {"SC_CLOSE", SC_CLOSE},
};

const NamedNumber kKeys[] = {
    {"Enter", VK_RETURN}, {"Tab", VK_TAB},   {"Escape", VK_ESCAPE}, {"Space", VK_SPACE}, {"Back", VK_BACK},
    {"Delete", VK_DELETE}, {"Up", VK_UP},    {"Down", VK_DOWN},     {"Left", VK_LEFT},   {"Right", VK_RIGHT},
    {"Home", VK_HOME},    {"End", VK_END},   {"F10", VK_F10},      {"Apps", VK_APPS},
};

// A number given as such, or by name ("WM_APP+2" adds to a named number).
bool NumberFrom(const Json& value, const NamedNumber* names, size_t count, unsigned long long* number) {
  if (value.is_number()) {
    *number = value.get<unsigned long long>();
    return true;
  }
  if (!value.is_string()) return false;
  std::string text = value.get<std::string>();
  unsigned long long offset = 0;
  size_t plus = text.find('+');
  if (plus != std::string::npos) {
    offset = std::stoull(text.substr(plus + 1), nullptr, 0);
    text.resize(plus);
  }
  for (size_t i = 0; i < count; ++i) {
    if (text == names[i].name) {
      *number = names[i].value + offset;
      return true;
    }
  }
  return false;
}

bool MessagePart(const Json& command, const char* key, unsigned long long* number) {
  if (!command.contains(key)) {
    *number = 0;
    return true;
  }
  return NumberFrom(command[key], kNames, std::size(kNames), number);
}

void PostKey(HWND target, UINT key) {
  UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
  PostMessageW(target, WM_KEYDOWN, key, LPARAM(1 | (scan << 16)));
  PostMessageW(target, WM_KEYUP, key, LPARAM(1 | (scan << 16) | (1u << 30) | (1u << 31)));
}

// ---- Menus ----

// The item whose caption is `wanted` in the items read by ReadMenu; -1 when absent.
int MenuItemIndex(const Json& items, const std::string& wanted) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i]["separator"].get<bool>() &&
        CaptionMatches(Utf8ToWide(items[i]["text"].get<std::string>()), Utf8ToWide(wanted))) {
      return int(i);
    }
  }
  return -1;
}

HWND WaitForPopupMenu(const Json& command) {
  Json query = {{"class", "#32768"}, {"timeout", command.value("timeout", kDefaultDeadlineMs)}};
  if (command.contains("pid")) query["pid"] = command["pid"];
  bool timedOut = false;
  return WaitForWindow(query, false, &timedOut);
}

// ---- Commands ----

using Command = std::function<Json(const Json&)>;

Json Failure(const std::string& error) { return Json{{"ok", false}, {"error", error}}; }
Json Success(Json fields = Json::object()) {
  fields["ok"] = true;
  return fields;
}

Json CommandWindows(const Json& command) {
  Json windows = Json::array();
  for (HWND window : FindTopLevel(QueryFrom(command))) windows.push_back(WindowRecord(window));
  return Success({{"windows", windows}});
}

Json CommandWait(const Json& command) {
  bool timedOut = false;
  bool gone = command.value("gone", false);
  HWND window = WaitForWindow(command, gone, &timedOut);
  if (timedOut) return Failure(gone ? "the window is still there" : "no such window");
  return gone ? Success() : Success(WindowRecord(window));
}

Json CommandControls(const Json& command) {
  if (!command.contains("window")) return Failure("no window given");
  HWND window = HandleFrom(command["window"]);
  if (!IsWindow(window)) return Failure("the window is gone");
  Json controls = Json::array();
  for (HWND child : ChildrenOf(window)) controls.push_back(ControlRecord(window, child));
  return Success({{"window", WindowRecord(window)}, {"controls", controls}});
}

Json CommandText(const Json& command) {
  std::string error;
  HWND control = FindControl(command, &error);
  if (!control) return Failure(error);
  return Success({{"text", WideToUtf8(ReadText(control))}, {"hwnd", HandleNumber(control)}});
}

Json CommandSetText(const Json& command) {
  std::string error;
  HWND control = FindControl(command, &error);
  if (!control) return Failure(error);
  std::wstring text = Utf8ToWide(command.value("value", std::string()));
  // WM_SETTEXT points into this process: the system copies the text across only when sent.
  DWORD_PTR result = 0;
  SendMessageTimeoutW(control, WM_SETTEXT, 0, LPARAM(text.c_str()), SMTO_NORMAL, kDefaultDeadlineMs, &result);
  // A single-line edit tells its parent itself; a multi-line one does not for WM_SETTEXT.
  if (ClassOf(control) == WC_EDITW && (GetWindowLongW(control, GWL_STYLE) & ES_MULTILINE)) {
    Deliver(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), EN_CHANGE), LPARAM(control),
            kDefaultDeadlineMs);
  }
  return Success({{"set", result != 0}});
}

Json CommandType(const Json& command) {
  std::string error;
  HWND control = FindControl(command, &error);
  if (!control) return Failure(error);
  // Typing goes on at the end of an edit box's text, as after a click behind it.
  if (ClassOf(control) == WC_EDITW) {
    int end = int(ReadText(control).size());
    Deliver(control, EM_SETSEL, end, end, kDefaultDeadlineMs);
  }
  for (wchar_t character : Utf8ToWide(command.value("value", std::string()))) {
    if (!Deliver(control, WM_CHAR, character, 1, kDefaultDeadlineMs)) return Success({{"finished", false}});
  }
  return Success({{"finished", true}});
}

Json CommandKey(const Json& command) {
  std::string error;
  HWND control = FindControl(command, &error);
  if (!control) return Failure(error);
  unsigned long long key = 0;
  const Json& name = command.value("key", Json());
  if (name.is_string() && name.get<std::string>().size() == 1) {
    key = VkKeyScanW(Utf8ToWide(name.get<std::string>())[0]) & 0xFF;
  } else if (!NumberFrom(name, kKeys, std::size(kKeys), &key)) {
    return Failure("unknown key");
  }
  // Posted like a real key press, so that the program's message loop (dialog keys, translation
  // into WM_CHAR) sees it; the effect follows after this answer.
  PostKey(control, UINT(key));
  return Success();
}

Json CommandClick(const Json& command) {
  std::string error;
  HWND control = FindControl(command, &error);
  if (!control) return Failure(error);
  if (!IsWindowEnabled(control)) return Failure("the control is disabled");
  return Success({{"finished", Deliver(control, BM_CLICK, 0, 0, command.value("timeout", kDefaultDeadlineMs))}});
}

Json CommandMouse(const Json& command) {
  std::string error;
  HWND target = FindControl(command, &error);
  if (!target) return Failure(error);
  RECT client = {};
  GetClientRect(target, &client);
  POINT point = {command.value("x", client.right / 2), command.value("y", client.bottom / 2)};
  ClientToScreen(target, &point);
  SetCursorPos(point.x, point.y);
  bool right = command.value("button", std::string("left")) == "right";
  INPUT inputs[2] = {};
  for (INPUT& input : inputs) input.type = INPUT_MOUSE;
  inputs[0].mi.dwFlags = right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
  inputs[1].mi.dwFlags = right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
  int clicks = command.value("double", false) ? 2 : 1;
  for (int i = 0; i < clicks; ++i) SendInput(2, inputs, sizeof(INPUT));
  return Success();
}

Json PostOrSend(const Json& command, bool send) {
  std::string error;
  HWND target = FindControl(command, &error);
  if (!target) return Failure(error);
  unsigned long long message = 0, wParam = 0, lParam = 0;
  if (!command.contains("message") || !MessagePart(command, "message", &message) ||
      !MessagePart(command, "wparam", &wParam) || !MessagePart(command, "lparam", &lParam)) {
    return Failure("unknown message or parameter");
  }
  if (!send) {
    return PostMessageW(target, UINT(message), WPARAM(wParam), LPARAM(lParam)) ? Success() : Failure("not posted");
  }
  return Success({{"finished", Deliver(target, UINT(message), WPARAM(wParam), LPARAM(lParam),
                                       command.value("timeout", kDefaultDeadlineMs))}});
}

Json CommandList(const Json& command) {
  std::string error;
  HWND list = FindControl(command, &error);
  return list ? ReadListView(list) : Failure(error);
}

Json CommandTree(const Json& command) {
  std::string error;
  HWND tree = FindControl(command, &error);
  return tree ? ReadTreeView(tree) : Failure(error);
}

Json CommandTreeSelect(const Json& command) {
  std::string error;
  HWND tree = FindControl(command, &error);
  if (!tree || !SelectTreeItem(tree, command.value("path", Json::array()), &error)) return Failure(error);
  return Success();
}

// The window's menu bar: without "path" its items; with it, the item at the end of the path
// is chosen (its command goes to the window as a menu choice would send it).
Json CommandMenu(const Json& command) {
  if (!command.contains("window")) return Failure("no window given");
  HWND window = HandleFrom(command["window"]);
  std::string error;
  Json items = ReadMenu(window, nullptr, &error);
  if (!error.empty()) return Failure(error);
  const Json path = command.value("path", Json::array());
  for (size_t step = 0; step < path.size(); ++step) {
    int index = MenuItemIndex(items, path[step].get<std::string>());
    if (index < 0) return Failure("no menu item " + path[step].get<std::string>());
    const Json& item = items[size_t(index)];
    if (step + 1 == path.size()) {
      if (item["popup"].get<bool>()) return Success({{"items", ReadMenu(window, HMENU(item["submenu"].get<unsigned long long>()), &error)}});
      if (!item["enabled"].get<bool>()) return Failure("the menu item is disabled");
      return Success({{"finished", Deliver(window, WM_COMMAND, MAKEWPARAM(item["id"].get<unsigned>(), 0), 0,
                                           command.value("timeout", kDefaultDeadlineMs))}});
    }
    items = ReadMenu(window, HMENU(item["submenu"].get<unsigned long long>()), &error);
    if (!error.empty()) return Failure(error);
  }
  return Success({{"items", items}});
}

// The popup menu shown now (a context or tray menu): without "item" its items; with it, that
// item is chosen through the keyboard, as TrackPopupMenu's caller must see a real choice.
// "item": null closes the menu.
Json CommandPopup(const Json& command) {
  HWND menuWindow = WaitForPopupMenu(command);
  if (!menuWindow) return Failure("no popup menu");
  std::string error;
  Json items = ReadMenu(menuWindow, PopupMenuOf(menuWindow), &error);
  if (!error.empty()) return Failure(error);
  if (!command.contains("item")) return Success({{"items", items}});
  if (command["item"].is_null()) {
    PostKey(menuWindow, VK_ESCAPE);
    return Success();
  }
  int target = MenuItemIndex(items, command["item"].get<std::string>());
  if (target < 0) return Failure("no menu item " + command["item"].get<std::string>());
  if (!items[size_t(target)]["enabled"].get<bool>()) return Failure("the menu item is disabled");
  // The arrow keys pass over separators only; a freshly opened menu has no item selected.
  int selectable = 0;
  for (int i = 0; i <= target; ++i) selectable += items[size_t(i)]["separator"].get<bool>() ? 0 : 1;
  for (int i = 0; i < selectable; ++i) PostKey(menuWindow, VK_DOWN);
  PostKey(menuWindow, VK_RETURN);
  bool timedOut = false;
  WaitForWindow({{"class", "#32768"}, {"pid", WindowRecord(menuWindow)["pid"]}}, true, &timedOut);
  return timedOut ? Failure("the menu stayed open") : Success();
}

// A message box ("#32770" dialog): its title, text (the static control 65535) and buttons;
// with "press" (a button id or caption), that button is clicked.
Json CommandMessageBox(const Json& command) {
  Json query = {{"class", "#32770"}, {"timeout", command.value("timeout", kDefaultDeadlineMs)}};
  if (command.contains("pid")) query["pid"] = command["pid"];
  if (command.contains("title")) query["title"] = command["title"];
  bool timedOut = false;
  HWND dialog = WaitForWindow(query, false, &timedOut);
  if (!dialog) return Failure("no message box");
  Json buttons = Json::array();
  HWND pressed = nullptr;
  for (HWND child : ChildrenOf(dialog)) {
    if (lstrcmpiW(ClassOf(child).c_str(), WC_BUTTONW) != 0 || !IsWindowVisible(child)) continue;
    std::wstring caption = ReadText(child);
    int id = GetDlgCtrlID(child);
    buttons.push_back({{"id", id}, {"text", WideToUtf8(caption)}});
    if (command.contains("press")) {
      const Json& press = command["press"];
      if (press.is_number() ? press.get<int>() == id : CaptionMatches(caption, Utf8ToWide(press.get<std::string>()))) {
        pressed = child;
      }
    }
  }
  HWND text = GetDlgItem(dialog, 0xFFFF);
  Json answer = {{"hwnd", HandleNumber(dialog)},
                 {"title", WideToUtf8(ReadText(dialog))},
                 {"text", text ? WideToUtf8(ReadText(text)) : std::string()},
                 {"buttons", buttons}};
  if (command.contains("press")) {
    if (!pressed) return Failure("no such button");
    answer["finished"] = Deliver(pressed, BM_CLICK, 0, 0, kDefaultDeadlineMs);
  }
  return Success(answer);
}

// The Windows process ids of the running programs named exactly "name" ("ZuvoRobot.exe").
Json CommandProcesses(const Json& command) {
  Json ids = Json::array();
  for (ProcessId id : ProcessIdsNamed(Utf8ToGbk(command.value("name", std::string())))) ids.push_back(id);
  return Success({{"pids", ids}});
}

// For a process the test did not start itself (a program that another program started):
// {"pid": N} is ended and waited for.
Json CommandKill(const Json& command) {
  const ProcessId pid = command.at("pid").get<ProcessId>();
  return EndProcess(pid, 1, 10000) ? Success() : Failure("process " + std::to_string(pid) + " did not end");
}

Json CommandScreenshot(const Json& command) {
  HWND window = command.contains("window") ? HandleFrom(command["window"]) : nullptr;
  if (window) {
    // Painted now, and the owner back in its message loop twice, which hands its drawing to
    // the X server before the picture is taken.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    for (int i = 0; i < 2; ++i) Deliver(window, WM_NULL, 0, 0, kDefaultDeadlineMs);
  }
  std::string error;
  if (!SaveScreenPicture(window, Utf8ToWide(command.value("path", std::string())), &error)) return Failure(error);
  return Success({{"path", command["path"]}});
}

struct NamedCommand {
  const char* name;
  Command run;
};

const NamedCommand kCommands[] = {
    {"windows", CommandWindows},
    {"wait", CommandWait},
    {"controls", CommandControls},
    {"text", CommandText},
    {"settext", CommandSetText},
    {"type", CommandType},
    {"key", CommandKey},
    {"click", CommandClick},
    {"mouse", CommandMouse},
    {"post", [](const Json& command) { return PostOrSend(command, false); }},
    {"send", [](const Json& command) { return PostOrSend(command, true); }},
    {"list", CommandList},
    {"tree", CommandTree},
    {"treeselect", CommandTreeSelect},
    {"menu", CommandMenu},
    {"popup", CommandPopup},
    {"msgbox", CommandMessageBox},
    {"screenshot", CommandScreenshot},
    {"processes", CommandProcesses},
    {"kill", CommandKill},
};

Json RunCommand(const std::string& line) {
  Json command = Json::parse(line, nullptr, false);
  if (command.is_discarded() || !command.is_object()) return Failure("not a JSON object");
  std::string name = command.value("cmd", std::string());
  for (const NamedCommand& entry : kCommands) {
    if (name != entry.name) continue;
    // A field of the wrong type is the caller's mistake; it is answered, not fatal.
    try {
      return entry.run(command);
    } catch (const std::exception& fault) {
      return Failure(std::string("bad command: ") + fault.what());
    }
  }
  return Failure("unknown command " + name);
}

void Answer(const Json& answer) {
  std::string line = answer.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  fwrite(line.data(), 1, line.size(), stdout);
  fflush(stdout);
}

}  // namespace

int main() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (count > 1) {
    bool allOk = true;
    for (int i = 1; i < count; ++i) {
      Json answer = RunCommand(WideToUtf8(arguments[i]));
      allOk = allOk && answer["ok"].get<bool>();
      Answer(answer);
    }
    LocalFree(arguments);
    return allOk ? 0 : 1;
  }
  LocalFree(arguments);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line == "quit") break;
    Answer(RunCommand(line));
  }
  return 0;
}
