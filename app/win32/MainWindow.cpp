// The main window: its creation, trees, status, signature, menus, tray and layout. Everything
// that waits on the network or on a thread (status changes, the signature, the contact
// refreshes, the robot's stop) runs on a worker the window owns and comes back through its
// jobs. The session's side (kicks, relogin, the end) is in MainWindowSession.cpp.
#include "app/win32/MainWindow.h"

#include <shellapi.h>
#include <windowsx.h>

#include "app/win32/AboutWindow.h"
#include "app/win32/ForcedOfflineWindow.h"
#include "app/win32/Artwork.h"
#include "app/win32/Program.h"
#include "app/win32/resource.h"
#include "editor/win32/ThesaurusEditorWindow.h"
#include "engine/ReplyTemplates.h"
#include "pluginhost/PluginManager.h"
#include "ui/Dialogs.h"
#include "ui/Dpi.h"
#include "ui/Layout.h"
#include "ui/Menus.h"
#include "ui/Messages.h"
#include "ui/Picture.h"
#include "ui/WideText.h"
#include "zuvo/platform/Clock.h"
#include "zuvo/platform/File.h"

namespace {

// Shown grey whenever the signature is empty; BeginSignatureEdit clears it before copying the
// label, so it never reaches the edit box or the service.
const char kSignaturePlaceholder[] = "点击编辑个性签名";
// Text colour for the signature label while signatureGrey_ is set; WM_CTLCOLORSTATIC picks it.
constexpr COLORREF kGrey = 0x808080;
constexpr int kTabButtonHeight = 20;

// Index order must match the tab buttons and kPageControls: each index names one page, and
// OnCreate inserts these as the hidden tab control's items.
const char* const kTabTitles[MainWindow::kTabCount] = {"好友", "群组", "消息", "插件"};
// A status's position here is the status value itself: ShowStatusMenu gives item i the id
// IDM_MAIN_STATUS_BASE + i, and ChooseStatus receives i and hands it to the client unchanged.
const char* const kStatusItems[] = {"我在线上", "Q我吧", "离开", "忙碌", "请勿打扰", "隐身", "离线"};

// Starting rectangles for CreateControls. OnSize recomputes the nickname, signature, tab buttons,
// tab control and pages, so those positions matter only until the first resize; the bottom three
// buttons keep their width and height from here.
const ControlEntry kMainControls[] = {
    {IDC_MAIN_TABS, WC_TABCONTROLW, WS_CLIPSIBLINGS, {0, 88, 552, 248}, nullptr},
    {IDC_MAIN_AVATAR, WC_STATICW, SS_BITMAP | SS_CENTERIMAGE, {6, 8, 42, 42}, nullptr},
    {IDC_MAIN_STATUS_BUTTON, WC_BUTTONW, BS_OWNERDRAW | WS_CLIPSIBLINGS, {50, 8, 38, 22}, nullptr},
    {IDC_MAIN_STATUS_PICTURE, WC_BUTTONW, BS_OWNERDRAW | WS_CLIPSIBLINGS, {56, 13, 16, 16}, nullptr},
    {IDC_MAIN_NICKNAME, WC_STATICW, SS_NOPREFIX | SS_ENDELLIPSIS, {94, 13, 128, 14}, nullptr},
    {IDC_MAIN_SIGNATURE, WC_STATICW, SS_NOTIFY | SS_NOPREFIX | SS_ENDELLIPSIS, {54, 29, 138, 19}, nullptr},
    {IDC_MAIN_SIGNATURE_EDIT, WC_EDITW, WS_BORDER | ES_AUTOHSCROLL, {52, 42, 124, 22}, nullptr},
    {IDC_MAIN_TAB_BUTTON_BASE + 0, WC_BUTTONW, BS_CHECKBOX | BS_PUSHLIKE, {0, 66, 55, kTabButtonHeight}, "好友"},
    {IDC_MAIN_TAB_BUTTON_BASE + 1, WC_BUTTONW, BS_CHECKBOX | BS_PUSHLIKE, {46, 66, 55, kTabButtonHeight}, "群组"},
    {IDC_MAIN_TAB_BUTTON_BASE + 2, WC_BUTTONW, BS_CHECKBOX | BS_PUSHLIKE, {92, 66, 55, kTabButtonHeight}, "消息"},
    {IDC_MAIN_TAB_BUTTON_BASE + 3, WC_BUTTONW, BS_CHECKBOX | BS_PUSHLIKE, {136, 66, 55, kTabButtonHeight}, "插件"},
    {IDC_MAIN_FRIEND_TREE, WC_TREEVIEWW,
     WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
     {0, 110, 552, 226}, nullptr},
    {IDC_MAIN_GROUP_TREE, WC_TREEVIEWW,
     WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
     {0, 110, 552, 226}, nullptr},
    {IDC_MAIN_PLUGIN_TREE, WC_TREEVIEWW,
     WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
     {0, 110, 552, 100}, nullptr},
    {IDC_MAIN_PLUGIN_INFO, WC_EDITW, WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
     {0, 214, 552, 120}, nullptr},
    {IDC_MAIN_START, WC_BUTTONW, WS_TABSTOP, {0, 339, 43, 20}, "启动"},
    {IDC_MAIN_THESAURUS, WC_BUTTONW, WS_TABSTOP, {0, 339, 43, 20}, "词库"},
    {IDC_MAIN_SETTINGS, WC_BUTTONW, WS_TABSTOP, {0, 339, 68, 20}, "机器人设置"},
};

// The controls of each page; the message view is made by MessageView.
const int kPageControls[MainWindow::kTabCount][2] = {
    {IDC_MAIN_FRIEND_TREE, 0},
    {IDC_MAIN_GROUP_TREE, 0},
    {IDC_MAIN_MESSAGE_VIEW, 0},
    {IDC_MAIN_PLUGIN_TREE, IDC_MAIN_PLUGIN_INFO},
};

// Maps a node kind to its index in treeImages_. Folders and any unlisted kind start with the
// closed picture; TVN_ITEMEXPANDEDW later swaps in the open one.
int TreePictureIndex(ContactNodeKind kind) {
  switch (kind) {
    case ContactNodeKind::kFriend:
      return int(TreePictureKind::kFriend);
    case ContactNodeKind::kGroup:
      return int(TreePictureKind::kGroup);
    case ContactNodeKind::kDiscussion:
      return int(TreePictureKind::kDiscussion);
    case ContactNodeKind::kFolder:
      break;
  }
  return int(TreePictureKind::kFolderClosed);
}

// Owns the window after OpenMainWindow returns; set only once Open has succeeded.
std::unique_ptr<MainWindow> gMainWindow;

}  // namespace

// plugins_ and messages_ take parts of session_ and jobs_, so those two must be declared before
// them in the class: members are built in declaration order, not in this list's order.
MainWindow::MainWindow(WebQQClient& client, AccountStore& store)
    : client_(client),
      store_(store),
      session_(client, store, *this),
      plugins_(*this, session_.plugins, store.runDirectory),
      messages_(session_.log, jobs_.Poster()) {
  // Handed to the settings window through RobotSettingsTarget::openEditor; it captures the store
  // by reference, so the store must outlive the window.
  openThesaurusEditor_ = [&store](HWND owner, const std::string& path) {
    RunThesaurusEditor(owner, path, store.runDirectory);
  };
}

MainWindow::~MainWindow() {
  // OnDestroy must run while the members it stops still exist.
  if (Handle()) DestroyWindow(Handle());
  // The image list is shared by three trees, so it is freed only after DestroyWindow has taken the
  // trees down with the window.
  if (treeImages_) ImageList_Destroy(treeImages_);
  // avatar_ stays null when no avatar file was read, hence the check.
  if (avatar_) DeleteObject(avatar_);
}

// Returns false if the table's controls or the message view fail to build, and otherwise reports
// jobs_.Ok(), so the window is only usable when its job queue is.
bool MainWindow::OnCreate() {
  if (!CreateControls(kMainControls) || !messages_.Create(Handle(), IDC_MAIN_MESSAGE_VIEW)) return false;
  // The tab buttons stand in for the tab row: the tab control keeps the selection, hidden,
  // and its pages take its whole rectangle.
  ShowWindow(Control(IDC_MAIN_TABS), SW_HIDE);
  // The message view is made outside kMainControls and is given the window's font here.
  SendMessageW(messages_.Handle(), WM_SETFONT, WPARAM(Font()), FALSE);
  // The tab control's items exist only so its current selection can hold the page index: SelectTab
  // writes it, SelectedTab reads it.
  for (int tab = 0; tab < kTabCount; ++tab) {
    std::wstring title = GbkToWide(kTabTitles[tab]);
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = title.data();
    TabCtrl_InsertItem(Control(IDC_MAIN_TABS), tab, &item);
  }
  ShowWindow(Control(IDC_MAIN_SIGNATURE_EDIT), SW_HIDE);
  // One 16-pixel list, scaled for the display, serves all three trees.
  treeImages_ = TreeImageList(Scale(16));
  for (int id : {IDC_MAIN_FRIEND_TREE, IDC_MAIN_GROUP_TREE, IDC_MAIN_PLUGIN_TREE}) {
    TreeView_SetImageList(Control(id), treeImages_, TVSIL_NORMAL);
  }
  statusPicture_.Attach(Control(IDC_MAIN_STATUS_PICTURE));
  // The status picture sits on the status button.
  SetWindowPos(statusPicture_.Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  statusMenuButton_.Attach(Control(IDC_MAIN_STATUS_BUTTON));
  // Shows the friend tree, hides the other pages and checks the first tab button.
  SelectTab(kFriendTab);
  return jobs_.Ok();
}

// showProgress is called once before each tree is filled, with the text shown to the user.
bool MainWindow::Open(const LoadedContacts& contacts, const std::function<void(const std::string&)>& showProgress) {
  // The 600 width is temporary: the end of Open narrows the window and keeps this height.
  if (!Create(nullptr, "Zuvo", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 600, 385)) return false;
  showProgress("正在获取好友列表...");
  FillTree(IDC_MAIN_FRIEND_TREE, BuildFriendTree(contacts.categories, contacts.friends));
  showProgress("正在获取群列表...");
  FillTree(IDC_MAIN_GROUP_TREE, BuildGroupTree(contacts.groups, contacts.discussions));
  // Appends the robot's version text to the "Zuvo" title given to Create.
  SetWindowTextGbk(Handle(), GetWindowTextGbk(Handle()) + kRobotVersionText);

  const AccountProfile profile = client_.GetAccountProfile();
  // The profile just fetched replaces whatever account record the store held.
  store_.account = {profile.qq, profile.password, profile.avatar, profile.nick, profile.longNick};
  SetWindowTextGbk(Control(IDC_MAIN_NICKNAME), store_.account.nickname);
  std::string avatarBytes;
  // Without a readable avatar file the picture control stays empty and avatar_ stays null.
  if (ReadWholeFile(AvatarPath(store_.runDirectory, store_.account.qqNumber), &avatarBytes)) {
    avatar_ = DecodePictureBitmap(avatarBytes.data(), avatarBytes.size(), Scale(42), Scale(42));
    SendMessageW(Control(IDC_MAIN_AVATAR), STM_SETIMAGE, IMAGE_BITMAP, LPARAM(avatar_));
  }
  SetWindowTextGbk(Control(IDC_MAIN_SIGNATURE), store_.account.signature);
  // The label was set to the empty text just above; the placeholder replaces it and turns it grey.
  if (store_.account.signature.empty()) ShowSignature(kSignaturePlaceholder, true);

  // The tray tooltip shows the nickname followed by the QQ number in brackets.
  tray_.Add(Handle(), "QQ：" + store_.account.nickname + "(" + store_.account.qqNumber + ")");
  // Every button state gets a face of the same size, so the status button draws alike when hot,
  // pressed or normal.
  for (int state = 0; state < int(ButtonPicture::kCount); ++state) {
    statusMenuButton_.SetPicture(ButtonPicture(state),
                                 ButtonFace(ButtonFaceKind::kStatusMenu, ButtonPicture(state), Scale(38), Scale(22)));
  }
  ShowStatusPicture(client_.GetStatus());

  // The login window's prompt goes with it; a relogin may need a captcha until the end.
  captcha_ = std::make_unique<WindowCaptchaPrompt>(jobs_.Poster(), Handle());
  client_.SetCaptchaPrompt(captcha_.get());
  // Events start only after the session, its hooks, the captcha prompt and the plugin tree are in
  // place.
  OpenMainSession(session_, contacts, WindowHooks(), SendPacing());
  plugins_.Refresh();
  StartHandlingEvents(session_);

  RECT frame;
  GetWindowRect(Handle(), &frame);
  // Narrows the window to 220 pixels, scaled, while keeping the height it was created with.
  SetWindowPos(Handle(), nullptr, 0, 0, Scale(220), frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
  BringToFront();
  return true;
}

// Builds a fresh set of hooks on each call; both lambdas capture this, so they must not run after
// the window is gone.
RobotHooks MainWindow::WindowHooks() {
  RobotHooks hooks;
  hooks.setStartCaption = [this](const std::string& caption) {
    // The robot's stop and the session's end run on workers.
    OnWindowThreadLater([this, caption] { SetWindowTextGbk(Control(IDC_MAIN_START), caption); });
  };
  // Runs on the caller's thread and blocks on the client while loading; only the finished tree is
  // posted to the window thread.
  hooks.refreshFriendList = [this] {
    std::vector<FriendEntry> friends;
    std::vector<FriendCategory> categories;
    client_.LoadFriends(&friends, &categories);
    // The tree is built off the window thread and moved into the job, so FillTree sees only a
    // private copy.
    jobs_.Poster().Post([this, tree = BuildFriendTree(categories, friends)] { FillTree(IDC_MAIN_FRIEND_TREE, tree); });
  };
  return hooks;
}

// Each item's lParam is an index into friendValues_ for the friend tree and into groupValues_ for
// any other id. Two folders with one child each give values {f1, c1, f2, c2} and lParams 0, 1, 2,
// 3. Only two levels are inserted: a child's own children are ignored.
void MainWindow::FillTree(int treeId, const std::vector<ContactTreeNode>& nodes) {
  HWND tree = Control(treeId);
  std::vector<std::string>& values = treeId == IDC_MAIN_FRIEND_TREE ? friendValues_ : groupValues_;
  // Redraw is off while the tree is emptied and refilled, then one repaint follows.
  SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
  TreeView_DeleteAllItems(tree);
  // Cleared only after the items are gone, so no remaining item holds an index into the old list.
  values.clear();
  for (const ContactTreeNode& top : nodes) {
    values.push_back(top.value);
    HTREEITEM folder = InsertTreeItem(tree, TVI_ROOT, top.label, TreePictureIndex(top.kind), LPARAM(values.size() - 1));
    for (const ContactTreeNode& child : top.children) {
      values.push_back(child.value);
      InsertTreeItem(tree, folder, child.label, TreePictureIndex(child.kind), LPARAM(values.size() - 1));
    }
  }
  SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(tree, nullptr, TRUE);
}

// Turns an item's lParam back into its value; an index past the end, as for an item from another
// tree, gives an empty string.
std::string MainWindow::NodeValue(int treeId, LPARAM data) const {
  const std::vector<std::string>& values = treeId == IDC_MAIN_FRIEND_TREE ? friendValues_ : groupValues_;
  return size_t(data) < values.size() ? values[size_t(data)] : std::string();
}

// The robot settings window.

void MainWindow::OpenRobotSettings() {
  // At most one settings window: a second request brings the open one forward instead.
  if (closing_) return;
  if (RobotSettingsWindow* open = SettingsWindow()) {
    SetForegroundWindow(open->Handle());
    return;
  }
  // Settings edit the robot's own settings and thesauri in place, so there is nothing to open
  // without a robot.
  if (!session_.robot) return;
  RobotSettingsTarget target;
  target.store = &store_;
  target.settings = &session_.robot->settings;
  target.thesauri = &session_.robot->thesauri;
  target.openEditor = openThesaurusEditor_;
  settingsWindow_ = std::make_unique<RobotSettingsWindow>(std::move(target));
  // A window that fails to open is dropped at once, so SettingsWindow() will not find a dead one.
  if (!settingsWindow_->Open(Handle())) settingsWindow_.reset();
}

int MainWindow::SelectedTab() const { return TabCtrl_GetCurSel(Control(IDC_MAIN_TABS)); }

// Checks only the chosen tab button and shows only the chosen page's controls; zero entries in
// kPageControls mark pages with a single control.
void MainWindow::SelectTab(int tab) {
  for (int other = 0; other < kTabCount; ++other) {
    CheckDlgButton(Handle(), IDC_MAIN_TAB_BUTTON_BASE + other, other == tab ? BST_CHECKED : BST_UNCHECKED);
    for (int id : kPageControls[other]) {
      if (id) ShowWindow(Control(id), other == tab ? SW_SHOW : SW_HIDE);
    }
  }
  // Keeps the hidden tab control's selection in step so SelectedTab reports this page.
  TabCtrl_SetCurSel(Control(IDC_MAIN_TABS), tab);
}

void MainWindow::OnSize(int clientWidth, int clientHeight) {
  if (clientWidth == 0 && clientHeight == 0) return;  // minimised
  StretchToRightEdge(Control(IDC_MAIN_NICKNAME), clientWidth, 0);
  StretchToRightEdge(Control(IDC_MAIN_SIGNATURE), clientWidth, 0);
  // The edit box lies exactly over the signature label, so editing looks like typing into the
  // label.
  MoveControl(Control(IDC_MAIN_SIGNATURE_EDIT), ControlRect(Control(IDC_MAIN_SIGNATURE)));

  HWND tabButtons[kTabCount];
  for (int tab = 0; tab < kTabCount; ++tab) tabButtons[tab] = Control(IDC_MAIN_TAB_BUTTON_BASE + tab);
  // The tab buttons split the full client width between them.
  ShareWidth(tabButtons, kTabCount, 0, clientWidth, 0);

  const RECT buttonRow = ControlRect(tabButtons[0]);
  // Pages fill from below the tab buttons to 25 scaled pixels above the bottom, leaving that strip
  // for the button row.
  RECT tabs = {0, buttonRow.bottom, clientWidth, clientHeight - Scale(25)};
  // With a row bottom of 110, a client height of 120 and a scale of 1, the bottom would be 95; it
  // is clamped to 110, giving an empty page rather than an inverted rectangle.
  if (tabs.bottom < tabs.top) tabs.bottom = tabs.top;
  MoveControl(Control(IDC_MAIN_TABS), tabs);
  // The tab row is hidden, so every page takes the tab control's whole rectangle.
  const RECT& page = tabs;
  MoveControl(Control(IDC_MAIN_FRIEND_TREE), page);
  MoveControl(Control(IDC_MAIN_GROUP_TREE), page);
  MoveControl(messages_.Handle(), page);
  messages_.FitColumns();
  // The plugin page splits this rectangle itself between its tree and its information box.
  plugins_.LayOut(page);

  // "机器人设置", "词库", "启动" from the right edge, 3 pixels apart, 3 below the tabs.
  int right = clientWidth;
  // With a client width of 200, a scale of 1 and the table's widths 68, 43, 43, the buttons land
  // at 132–200, 86–129 and 40–83.
  for (int id : {IDC_MAIN_SETTINGS, IDC_MAIN_THESAURUS, IDC_MAIN_START}) {
    RECT rect = ControlRect(Control(id));
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    rect = {right - width, tabs.bottom + Scale(3), right, tabs.bottom + Scale(3) + height};
    MoveControl(Control(id), rect);
    right -= width + Scale(3);
  }
}

void MainWindow::ShowStatusPicture(int status) {
  // Callable from any thread: off the window thread it reposts itself and returns.
  if (!OnWindowThread(Handle())) {
    jobs_.Poster().Post([this, status] { ShowStatusPicture(status); });
    return;
  }
  // Values outside the online-to-hidden range are drawn as offline.
  shownStatus_ = (status >= kStatusOnline && status <= kStatusHidden) ? status : kStatusOffline;
  for (int state = 0; state < int(ButtonPicture::kCount); ++state) {
    statusPicture_.SetPicture(ButtonPicture(state), StatusPicture(shownStatus_, Scale(16)));
  }
  InvalidateRect(statusPicture_.Handle(), nullptr, TRUE);
}

void MainWindow::ShowStatusMenu() {
  RECT button;
  GetWindowRect(Control(IDC_MAIN_STATUS_BUTTON), &button);
  // One entry per status, so the menu always matches kStatusItems.
  MenuItem items[std::size(kStatusItems)];
  for (size_t status = 0; status < std::size(kStatusItems); ++status) {
    items[status] = {IDM_MAIN_STATUS_BASE + int(status), kStatusItems[status]};
  }
  const int chosen = RunPopupMenu(Handle(), items, std::size(items), {button.left, button.bottom});
  // Zero means the menu was dismissed without a choice.
  if (chosen) ChooseStatus(chosen - IDM_MAIN_STATUS_BASE);
}

// The picture follows the choice at once, while at most one worker sends to the service. Choosing
// busy and then away quickly: the first call starts a worker for busy, the second only records
// away, and the worker sends away after busy returns.
void MainWindow::ChooseStatus(int status) {
  if (closing_) return;
  bool startWorker = false;
  {
    MutexLock lock(statusMutex_);
    if (statusSending_) {
      // A worker is running; it will send the latest choice, so only a repeat of that choice is
      // dropped.
      if (chosenStatus_ == status) return;
    } else {
      if (client_.GetStatus() == status) return;
      // Recording the current status as sent makes the worker's first pass see a difference and
      // send the choice.
      sentStatus_ = client_.GetStatus();
      statusSending_ = startWorker = true;
    }
    chosenStatus_ = status;  // a running status worker sends it next
  }
  ShowStatusPicture(status);
  // Started after the lock is released.
  if (startWorker) StartWorker([this] { SendChosenStatuses(); });
}

// Loops until the last status it sent equals the latest choice, or the window is closing, and
// clears statusSending_ on the way out under the same lock.
void MainWindow::SendChosenStatuses() {
  for (;;) {
    int status;
    {
      MutexLock lock(statusMutex_);
      if (chosenStatus_ == sentStatus_ || closing_) {
        statusSending_ = false;
        return;
      }
      status = chosenStatus_;
    }
    // Sent without the lock, so ChooseStatus never waits on the network.
    client_.ChangeStatus(status);
    // This lock lasts to the end of the loop body and is released before the next pass takes it
    // again.
    MutexLock lock(statusMutex_);
    sentStatus_ = status;
  }
}

// Once closing_ is set no new work starts.
void MainWindow::StartWorker(std::function<void()> work) {
  if (!closing_) workers_.Start(std::move(work));
}

// Starting runs here on the window thread; stopping goes to a worker, and robotStopping_ ignores
// further clicks until that worker's job clears it on the window thread.
void MainWindow::ToggleRobotFromButton() {
  if (!session_.robot || robotStopping_) return;
  if (!session_.robot->robotRunning) {
    ToggleRobot(*session_.robot);
    return;
  }
  // The stop waits for a send in flight, which may take as long as the service does.
  robotStopping_ = true;
  StartWorker([this] {
    ToggleRobot(*session_.robot);
    jobs_.Poster().Post([this] { robotStopping_ = false; });
  });
}

// Signature editing.

void MainWindow::ShowSignature(const std::string& text, bool grey) {
  // signatureGrey_ is read by WM_CTLCOLORSTATIC; the invalidate makes the new colour paint even
  // when the text is unchanged.
  signatureGrey_ = grey;
  SetWindowTextGbk(Control(IDC_MAIN_SIGNATURE), text);
  InvalidateRect(Control(IDC_MAIN_SIGNATURE), nullptr, TRUE);
}

void MainWindow::BeginSignatureEdit() {
  // The text goes, the grey stays: leaving the box empty then turns the label black.
  if (signatureGrey_) SetWindowTextGbk(Control(IDC_MAIN_SIGNATURE), "");
  HWND edit = Control(IDC_MAIN_SIGNATURE_EDIT);
  // The edit box gets the label's text, which is empty when the placeholder was showing, and all
  // of it is selected.
  SetWindowTextGbk(edit, GetWindowTextGbk(Control(IDC_MAIN_SIGNATURE)));
  SendMessageW(edit, EM_SETSEL, 0, -1);
  signatureEditing_ = true;
  ShowWindow(edit, SW_SHOW);
  SetFocus(edit);
}

// Both losing focus and IDOK end the edit, and hiding the box can take its focus away; clearing
// the flag first makes any second call a no-op.
void MainWindow::FinishSignatureEdit() {
  if (!signatureEditing_) return;
  signatureEditing_ = false;
  HWND edit = Control(IDC_MAIN_SIGNATURE_EDIT);
  const std::string typed = GetWindowTextGbk(edit);
  ShowWindow(edit, SW_HIDE);
  // An unchanged text sends nothing. From the placeholder, clicking and leaving the box empty
  // compares "" with "", and SettleSignature(true) finds grey still set, so the label turns black
  // and empty.
  if (typed == GetWindowTextGbk(Control(IDC_MAIN_SIGNATURE))) {
    SettleSignature(typed.empty());
    return;
  }
  // The label shows the service's answer; the placeholder rule follows once it is there.
  StartWorker([this, typed] {
    client_.SetOwnLongNick(typed);
    std::string answer = client_.GetOwnLongNick();
    jobs_.Poster().Post([this, answer, typed] {
      SetWindowTextGbk(Control(IDC_MAIN_SIGNATURE), answer);
      SettleSignature(typed.empty());
    });
  });
}

// The placeholder returns only when the box was left empty and the label was not already grey;
// otherwise the label simply turns black.
void MainWindow::SettleSignature(bool editBoxEmpty) {
  if (editBoxEmpty && !signatureGrey_) {
    ShowSignature(kSignaturePlaceholder, true);
  } else {
    signatureGrey_ = false;
    InvalidateRect(Control(IDC_MAIN_SIGNATURE), nullptr, TRUE);
  }
}

// Contact menus.

void MainWindow::ShowContactMenu(int treeId) {
  HWND tree = Control(treeId);
  HTREEITEM selected = TreeView_GetSelection(tree);
  // The refresh menu appears only with nothing selected or a top-level item selected; a selected
  // contact shows no menu.
  if (selected && TreeView_GetParent(tree, selected)) return;
  const bool friends = treeId == IDC_MAIN_FRIEND_TREE;
  const MenuItem item = friends ? MenuItem{IDM_MAIN_REFRESH_FRIENDS, "刷新好友列表"}
                                : MenuItem{IDM_MAIN_REFRESH_GROUPS, "刷新群列表"};
  const int chosen = RunPopupMenu(Handle(), &item, 1, CursorPoint());
  if (chosen == IDM_MAIN_REFRESH_FRIENDS) RefreshFriendTree();
  if (chosen == IDM_MAIN_REFRESH_GROUPS) RefreshGroupTree();
}

// Reuses the hook's loading and posting code, but on a worker instead of the caller's thread.
void MainWindow::RefreshFriendTree() { StartWorker(WindowHooks().refreshFriendList); }

void MainWindow::RefreshGroupTree() {
  StartWorker([this] {
    std::vector<GroupEntry> groups;
    std::vector<DiscussionEntry> discussions;
    client_.LoadGroups(&groups);
    client_.LoadDiscussions(&discussions);
    // The session's bridge gets the new lists on the worker, before the tree itself is posted to
    // the window.
    session_.bridge.SetContactLists(groups, discussions);
    jobs_.Poster().Post([this, tree = BuildGroupTree(groups, discussions)] { FillTree(IDC_MAIN_GROUP_TREE, tree); });
  });
}

// The message view's menu.

void MainWindow::ShowMessageMenu() {
  LogRow row;
  // Without a selected row no menu appears; the {0, nullptr} entry below is the separator.
  if (!messages_.SelectedRow(&row)) return;
  static const MenuItem kItems[] = {
      {IDM_MAIN_LOG_VIEW, "查看(&V)"}, {0, nullptr}, {IDM_MAIN_LOG_EXPORT, "导出(&D)"}, {IDM_MAIN_LOG_CLEAR, "清空(&S)"}};
  // A dismissed menu returns zero, which matches no command.
  RunMessageCommand(RunPopupMenu(Handle(), kItems, std::size(kItems), CursorPoint()));
}

void MainWindow::RunMessageCommand(int command) {
  LogRow row;
  // Viewing checks the selection again; the other commands do not need a row.
  if (command == IDM_MAIN_LOG_VIEW && messages_.SelectedRow(&row)) {
    ShowLogEntry(row, [this](const std::string& title, const std::string& text) {
      return ::ShowMessageBox(Handle(), title, text, MB_YESNO) == IDYES;
    });
  } else if (command == IDM_MAIN_LOG_EXPORT) {
    // The result's message is shown whether the export worked or not.
    const LogExportResult result =
        ExportLog(session_.log, store_.runDirectory, store_.account.qqNumber, LocalTimeNow());
    ::ShowMessageBox(Handle(), kInfoTitle, result.message, MB_OK);
  } else if (command == IDM_MAIN_LOG_CLEAR) {
    session_.log.ClearLog();
  }
}

// Tray and the window's state.

void MainWindow::BringToFront() {
  ShowWindow(Handle(), SW_SHOW);
  // Showing first, then restoring, brings back a window that was hidden from the tray or
  // minimised.
  if (IsIconic(Handle())) ShowWindow(Handle(), SW_RESTORE);
  SetForegroundWindow(Handle());
}

// Minimising moves the window, so WM_MOVE arrives here. When it is iconic, the window shows the
// balloon, then restores and hides itself, so it lives only in the tray and reappears restored.
void MainWindow::OnMoved() {
  if (!IsIconic(Handle())) return;
  tray_.ShowBalloon("Zuvo机器人已经进入托盘小图标状态，双击随时打开。", "Zuvo机器人", NIIF_INFO);
  ++balloonsShown_;
  ShowWindow(Handle(), SW_RESTORE);
  ShowWindow(Handle(), SW_HIDE);
}

void MainWindow::ShowTrayMenu() {
  static const MenuItem kItems[] = {
      {IDM_TRAY_OPEN, "打开主面板"}, {IDM_TRAY_ABOUT, "关于(&A)"}, {0, nullptr}, {IDM_TRAY_EXIT, "退出(&X)"}};
  RunTrayCommand(RunTrayMenu(Handle(), kItems));
}

void MainWindow::RunTrayCommand(int command) {
  if (closing_) return;
  if (command == IDM_TRAY_OPEN) BringToFront();
  if (command == IDM_TRAY_ABOUT) OpenAboutWindow(Handle());
  // Not a close request: nothing is saved and nobody is logged out.
  if (command == IDM_TRAY_EXIT && CloseThesaurusEditor()) EndSession(SessionExit::kQuit);
}

// Messages.

bool MainWindow::OnCommand(int id, int code, HWND) {
  // While closing, every command counts as handled and nothing runs.
  if (closing_) return true;
  if (id >= IDC_MAIN_TAB_BUTTON_BASE && id < IDC_MAIN_TAB_BUTTON_BASE + kTabCount) {
    SelectTab(id - IDC_MAIN_TAB_BUTTON_BASE);
  } else if (id == IDC_MAIN_STATUS_BUTTON || id == IDC_MAIN_STATUS_PICTURE) {
    ShowStatusMenu();
  } else if (id == IDC_MAIN_SIGNATURE && code == STN_CLICKED) {
    BeginSignatureEdit();
  } else if (id == IDC_MAIN_SIGNATURE_EDIT && code == EN_KILLFOCUS) {
    FinishSignatureEdit();
  } else if (id == IDOK && GetFocus() == Control(IDC_MAIN_SIGNATURE_EDIT)) {
    FinishSignatureEdit();
  } else if (id == IDC_MAIN_START) {
    ToggleRobotFromButton();
  } else if (id >= IDM_TRAY_OPEN && id <= IDM_TRAY_EXIT) {
    RunTrayCommand(id);
  } else if (id == IDC_MAIN_SETTINGS) {
    OpenRobotSettings();
  } else if (id == IDC_MAIN_THESAURUS) {
    OpenThesaurusEditor(Handle(), store_.runDirectory);
  } else {
    return false;
  }
  return true;
}

bool MainWindow::OnNotify(const NMHDR& header, LRESULT* result) {
  if (closing_) return false;
  // The message view gets the first chance at every notification.
  if (messages_.OnNotify(header, result)) return true;
  const int id = int(header.idFrom);
  if (header.code == NM_RCLICK && (id == IDC_MAIN_FRIEND_TREE || id == IDC_MAIN_GROUP_TREE)) {
    ShowContactMenu(id);
  } else if (header.code == NM_RCLICK && id == IDC_MAIN_MESSAGE_VIEW) {
    ShowMessageMenu();
  } else if (header.code == TCN_SELCHANGE && id == IDC_MAIN_TABS) {
    SelectTab(SelectedTab());
  } else if (plugins_.OnNotify(header)) {
  } else if (header.code == TVN_ITEMEXPANDEDW) {
    // Folders show the open picture while expanded.
    const auto& expanded = reinterpret_cast<const NMTREEVIEWW&>(header);
    TVITEMW item = {};
    item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    item.hItem = expanded.itemNew.hItem;
    item.iImage = item.iSelectedImage =
        int((expanded.action & TVE_EXPAND) ? TreePictureKind::kFolderOpen : TreePictureKind::kFolderClosed);
    TreeView_SetItem(header.hwndFrom, &item);
  } else {
    return false;
  }
  *result = 0;
  return true;
}

LRESULT MainWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOVE:
      OnMoved();
      break;
    // lParam carries the mouse message the tray icon received.
    case kTrayEventMessage:
      if (closing_) return 0;
      if (lParam == WM_LBUTTONDBLCLK) BringToFront();
      if (lParam == WM_RBUTTONUP) ShowTrayMenu();
      return 0;
    case WM_CTLCOLORSTATIC:
      if (reinterpret_cast<HWND>(lParam) == Control(IDC_MAIN_SIGNATURE)) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, signatureGrey_ ? kGrey : RGB(0, 0, 0));
        SetBkMode(dc, TRANSPARENT);
        // The label paints on the button-face brush; system colour brushes are not freed by the
        // caller.
        return LRESULT(GetSysColorBrush(COLOR_BTNFACE));
      }
      break;
    case WM_SETCURSOR:
      // Only when the cursor is over the window's own client area, not a child, can it be over the
      // plugin splitter.
      if (LOWORD(lParam) == HTCLIENT && reinterpret_cast<HWND>(wParam) == Handle()) {
        POINT point = CursorPoint();
        ScreenToClient(Handle(), &point);
        if (plugins_.OverSplitter(point)) {
          SetCursor(LoadCursorW(nullptr, IDC_SIZENS));
          return TRUE;
        }
      }
      break;
    case WM_LBUTTONDOWN: {
      POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (plugins_.OverSplitter(point)) {
        draggingSplitter_ = true;
        // Capture keeps mouse moves coming while the drag leaves the window.
        SetCapture(Handle());
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      // The plugin page moves its splitter to the cursor's client y.
      if (draggingSplitter_) plugins_.DragSplitter(GET_Y_LPARAM(lParam));
      return 0;
    case WM_LBUTTONUP:
      if (draggingSplitter_) {
        draggingSplitter_ = false;
        ReleaseCapture();
      }
      return 0;
    default:
      break;
  }
  return WindowBase::HandleMessage(message, wParam, lParam);
}

// The hand-over.

bool OpenMainWindow(MainWindowStart start) {
  // On any failure the unique_ptr destroys the window, and gMainWindow is left as it was.
  auto window = std::make_unique<MainWindow>(start.program->client, start.program->store);
  window->EndProgramWhenGone();
  if (!window->Open(start.contacts, start.showProgress)) return false;
  gMainWindow = std::move(window);
  return true;
}
