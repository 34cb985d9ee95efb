/*
 * Edits a robot's settings in a modeless window with three tab pages, whose controls all exist at
 * once and are shown or hidden per page. OnCreate builds the controls and tabs, then Fill copies
 * the current settings in through tables of member pointers. Apply reads them back through the
 * same tables into target_.settings, target_.store and the active thesauri, and Save writes the
 * store and thesauri list to files. OK closes only when both Apply and Save succeed, Apply only
 * applies, and Cancel closes without writing. The swatch colour and its brush live in members,
 * because the swatch is painted through WM_CTLCOLORSTATIC.
 */
#include "app/win32/RobotSettingsWindow.h"

#include <commctrl.h>
#include <commdlg.h>

#include <cstring>
#include <set>

#include "app/win32/resource.h"
#include "ui/Dialogs.h"
#include "ui/Layout.h"
#include "ui/WideText.h"

namespace {

constexpr DWORD kCheckBox = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD kEdit = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kDropDown = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;

// The three pages' controls overlap in one area below the tabs, and this table holds them all.
const ControlEntry kSettingsControls[] = {
    {IDC_SETTINGS_TABS, WC_TABCONTROLW, WS_CLIPSIBLINGS, {6, 6, 416, 284}, nullptr},
    {IDC_SETTINGS_OK, WC_BUTTONW, BS_DEFPUSHBUTTON | WS_TABSTOP, {176, 297, 76, 24}, "确定"},
    {IDC_SETTINGS_CANCEL, WC_BUTTONW, WS_TABSTOP, {260, 297, 76, 24}, "取消"},
    {IDC_SETTINGS_APPLY, WC_BUTTONW, WS_TABSTOP, {344, 297, 76, 24}, "应用(&A)"},

    {IDC_SETTINGS_ROBOT_GROUP, WC_BUTTONW, BS_GROUPBOX, {14, 34, 400, 50}, "机器人设置"},
    {IDC_SETTINGS_NICKNAME_LABEL, WC_STATICW, 0, {26, 56, 76, 16}, "机器人昵称："},
    {IDC_SETTINGS_NICKNAME, WC_EDITW, kEdit, {104, 52, 180, 22}, nullptr},
    {IDC_SETTINGS_MESSAGE_GROUP, WC_BUTTONW, BS_GROUPBOX, {14, 90, 400, 192}, "消息设置"},
    {IDC_SETTINGS_IGNORED_QQ_LABEL, WC_STATICW, 0, {26, 108, 380, 16}, "忽略以下QQ号(多个QQ号请使用;半角分号隔开)"},
    {IDC_SETTINGS_IGNORED_QQ, WC_EDITW, kEdit, {26, 124, 376, 22}, nullptr},
    {IDC_SETTINGS_IGNORED_GROUPS_LABEL, WC_STATICW, 0, {26, 150, 380, 16}, "忽略以下群号(多个群号请使用;半角分号隔开)"},
    {IDC_SETTINGS_IGNORED_GROUPS, WC_EDITW, kEdit, {26, 166, 376, 22}, nullptr},
    {IDC_SETTINGS_THESAURI_LABEL, WC_STATICW, 0, {26, 192, 380, 16}, "使用的词库(勾选则被使用；双击即可编辑词库)"},
    {IDC_SETTINGS_THESAURI, WC_LISTVIEWW,
     WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
     {26, 208, 376, 68}, nullptr},

    {IDC_SETTINGS_FONT_GROUP, WC_BUTTONW, BS_GROUPBOX, {14, 34, 400, 100}, "字体设定"},
    {IDC_SETTINGS_SIZE_LABEL, WC_STATICW, 0, {26, 55, 40, 16}, "字号："},
    {IDC_SETTINGS_SIZE, WC_COMBOBOXW, kDropDown, {66, 51, 56, 240}, nullptr},
    {IDC_SETTINGS_FONT_LABEL, WC_STATICW, 0, {136, 55, 40, 16}, "字体："},
    {IDC_SETTINGS_FONT, WC_COMBOBOXW, kDropDown, {176, 51, 226, 300}, nullptr},
    {IDC_SETTINGS_STYLE_LABEL, WC_STATICW, 0, {26, 82, 40, 16}, "样式："},
    {IDC_SETTINGS_BOLD, WC_BUTTONW, kCheckBox, {66, 80, 52, 18}, "粗体"},
    {IDC_SETTINGS_ITALIC, WC_BUTTONW, kCheckBox, {122, 80, 52, 18}, "斜体"},
    {IDC_SETTINGS_UNDERLINE, WC_BUTTONW, kCheckBox, {178, 80, 64, 18}, "下划线"},
    {IDC_SETTINGS_COLOUR_LABEL, WC_STATICW, 0, {26, 108, 40, 16}, "颜色："},
    {IDC_SETTINGS_RANDOM, WC_BUTTONW, kCheckBox, {66, 106, 52, 18}, "随机"},
    {IDC_SETTINGS_SWATCH_LABEL, WC_STATICW, 0, {136, 108, 64, 16}, "指定颜色："},
    {IDC_SETTINGS_SWATCH, WC_STATICW, SS_NOTIFY | WS_BORDER, {200, 105, 40, 20}, nullptr},
    {IDC_SETTINGS_RANDOM_MARK, WC_STATICW, 0, {246, 108, 80, 16}, "(随机颜色)"},
    {IDC_SETTINGS_RECORD_GROUP, WC_BUTTONW, BS_GROUPBOX, {14, 140, 400, 52},
     "接收自动记录（存放在[自动记录词库]格式：/#关键词/#回应内容）"},
    {IDC_SETTINGS_RECORD_BASE + 0, WC_BUTTONW, kCheckBox, {26, 162, 90, 18}, "好友启用"},
    {IDC_SETTINGS_RECORD_BASE + 1, WC_BUTTONW, kCheckBox, {120, 162, 90, 18}, "群内启用"},
    {IDC_SETTINGS_RECORD_BASE + 2, WC_BUTTONW, kCheckBox, {214, 162, 90, 18}, "讨论组启用"},
    {IDC_SETTINGS_RECORD_BASE + 3, WC_BUTTONW, kCheckBox, {308, 162, 104, 18}, "群临时会话启用"},
    {IDC_SETTINGS_PARTNER_GROUP, WC_BUTTONW, BS_GROUPBOX, {14, 198, 400, 52}, "启用聊天对象："},
    {IDC_SETTINGS_PARTNER_BASE + 0, WC_BUTTONW, kCheckBox, {26, 220, 90, 18}, "好友启用"},
    {IDC_SETTINGS_PARTNER_BASE + 1, WC_BUTTONW, kCheckBox, {120, 220, 90, 18}, "群内启用"},
    {IDC_SETTINGS_PARTNER_BASE + 2, WC_BUTTONW, kCheckBox, {214, 220, 90, 18}, "讨论组启用"},
    {IDC_SETTINGS_PARTNER_BASE + 3, WC_BUTTONW, kCheckBox, {308, 220, 104, 18}, "群临时会话启用"},

    {IDC_SETTINGS_VERIFY_GROUP, WC_BUTTONW, BS_GROUPBOX, {14, 34, 400, 248}, "验证操作"},
    {IDC_SETTINGS_VERIFY_MODE_BASE + 0, WC_BUTTONW, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, {26, 52, 380, 18},
     "不操作(忽略所有验证消息)"},
    {IDC_SETTINGS_VERIFY_MODE_BASE + 1, WC_BUTTONW, BS_AUTORADIOBUTTON, {26, 71, 380, 18},
     "同意并添加对方为好友(除黑名单)(在最下方设置备注及分组)"},
    {IDC_SETTINGS_VERIFY_MODE_BASE + 2, WC_BUTTONW, BS_AUTORADIOBUTTON, {26, 90, 380, 18}, "同意(除黑名单)"},
    {IDC_SETTINGS_VERIFY_MODE_BASE + 3, WC_BUTTONW, BS_AUTORADIOBUTTON, {26, 109, 380, 18}, "全部拒绝(除白名单)"},
    {IDC_SETTINGS_REASON_LABEL, WC_STATICW, WS_GROUP, {26, 136, 66, 16}, "拒绝理由："},
    {IDC_SETTINGS_REASON, WC_EDITW, kEdit, {92, 132, 310, 22}, nullptr},
    {IDC_SETTINGS_WHITE_LABEL, WC_STATICW, 0, {26, 160, 380, 16}, "白名单(无条件同意并添加)(设置多个好友请使用;半角分号隔开)"},
    {IDC_SETTINGS_WHITE, WC_EDITW, kEdit, {26, 176, 376, 22}, nullptr},
    {IDC_SETTINGS_BLACK_LABEL, WC_STATICW, 0, {26, 204, 380, 16}, "黑名单(无条件拒绝)(设置多个好友请使用;半角分号隔开)"},
    {IDC_SETTINGS_BLACK, WC_EDITW, kEdit, {26, 220, 376, 22}, nullptr},
    {IDC_SETTINGS_REMARK_LABEL, WC_STATICW, 0, {26, 253, 66, 16}, "添加备注："},
    {IDC_SETTINGS_REMARK, WC_EDITW, kEdit, {92, 249, 120, 22}, nullptr},
    {IDC_SETTINGS_CATEGORY_LABEL, WC_STATICW, 0, {222, 253, 152, 16}, "加入分组(请输入分组序号)："},
    {IDC_SETTINGS_CATEGORY, WC_EDITW, kEdit, {372, 249, 30, 22}, nullptr},
};

// Each page's controls, from its first to its last id in the table above.
const int kPageRange[RobotSettingsWindow::kPageCount][2] = {
    {IDC_SETTINGS_ROBOT_GROUP, IDC_SETTINGS_THESAURI},
    {IDC_SETTINGS_FONT_GROUP, IDC_SETTINGS_PARTNER_BASE + 3},
    {IDC_SETTINGS_VERIFY_GROUP, IDC_SETTINGS_CATEGORY},
};
// Inserted in this order, so a tab's index is the page index used by kPageRange.
const char* const kPageTitles[RobotSettingsWindow::kPageCount] = {"通常", "聊天", "好友验证"};

// Pairs a check box with a bool member, so Fill and Apply each handle every box in one loop. A new
// box needs only a row in the table.
struct FlagBox {
  int id;
  bool RobotSettings::*field;
};
const FlagBox kFlagBoxes[] = {
    {IDC_SETTINGS_PARTNER_BASE + 0, &RobotSettings::friendEnabled},
    {IDC_SETTINGS_PARTNER_BASE + 1, &RobotSettings::groupEnabled},
    {IDC_SETTINGS_PARTNER_BASE + 2, &RobotSettings::discussionEnabled},
    {IDC_SETTINGS_PARTNER_BASE + 3, &RobotSettings::tempEnabled},
    {IDC_SETTINGS_RECORD_BASE + 0, &RobotSettings::recordFriend},
    {IDC_SETTINGS_RECORD_BASE + 1, &RobotSettings::recordGroup},
    {IDC_SETTINGS_RECORD_BASE + 2, &RobotSettings::recordDiscussion},
    {IDC_SETTINGS_RECORD_BASE + 3, &RobotSettings::recordTemp},
    {IDC_SETTINGS_RANDOM, &RobotSettings::randomColor},
};

struct FontFlagBox {
  int id;
  bool ChatFont::*field;
};
const FontFlagBox kFontFlagBoxes[] = {
    {IDC_SETTINGS_BOLD, &ChatFont::bold},
    {IDC_SETTINGS_ITALIC, &ChatFont::italic},
    {IDC_SETTINGS_UNDERLINE, &ChatFont::underline},
};

// Text boxes; a list box shows its list without the outer ";" and stores it wrapped in them.
enum class BoxKind { kText, kList, kHalfWidthList };
struct TextBox {
  int id;
  std::string RobotSettings::*field;
  BoxKind kind;
};
// Half-width list boxes are also converted to half-width characters on Apply; the other kinds are
// taken as typed.
const TextBox kTextBoxes[] = {
    {IDC_SETTINGS_NICKNAME, &RobotSettings::nickname, BoxKind::kText},
    {IDC_SETTINGS_IGNORED_QQ, &RobotSettings::ignoredQQ, BoxKind::kHalfWidthList},
    {IDC_SETTINGS_IGNORED_GROUPS, &RobotSettings::ignoredGroups, BoxKind::kHalfWidthList},
    {IDC_SETTINGS_REASON, &RobotSettings::verifyRefuseReason, BoxKind::kText},
    {IDC_SETTINGS_WHITE, &RobotSettings::verifyWhiteList, BoxKind::kList},
    {IDC_SETTINGS_BLACK, &RobotSettings::verifyBlackList, BoxKind::kList},
    {IDC_SETTINGS_REMARK, &RobotSettings::verifyRemark, BoxKind::kText},
};

// The size list holds 8 to 22, 15 items in all, and a size's index is the size minus 8: size 12 is
// index 4.
constexpr int kSmallestFontSize = 8, kLargestFontSize = 22;
constexpr int kVerifyModeCount = 4;

// Asks for the length first and allows one extra slot for the terminator, then trims it. A bad
// index gives CB_ERR and an empty string.
std::string ComboItemText(HWND combo, int index) {
  const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(index), 0);
  if (length == CB_ERR) return std::string();
  std::wstring text(size_t(length) + 1, L'\0');
  SendMessageW(combo, CB_GETLBTEXT, WPARAM(index), LPARAM(text.data()));
  text.resize(size_t(length));
  return WideToGbk(text);
}

void AddComboItem(HWND combo, const std::string& text) {
  SendMessageW(combo, CB_ADDSTRING, 0, LPARAM(GbkToWide(text).c_str()));
}

// Returning 1 keeps the enumeration going to the last family.
int CALLBACK CollectFontName(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM data) {
  reinterpret_cast<std::vector<std::wstring>*>(data)->push_back(font->lfFaceName);
  return 1;
}

}  // namespace

// Destroys the window if it is still there, then frees the swatch brush.
RobotSettingsWindow::~RobotSettingsWindow() {
  if (Handle()) DestroyWindow(Handle());
  if (swatchBrush_) DeleteObject(swatchBrush_);
}

bool RobotSettingsWindow::Open(HWND owner) {
  // Without WS_CLIPCHILDREN: the window's own background shows through the group boxes,
  // which the tab control beneath them leaves unpainted.
  if (!Create(owner, "机器人设置", WS_POPUP | WS_CAPTION | WS_SYSMENU, 428, 327)) return false;
  CentreWindow(Handle(), owner);  // on the owner while it is shown, else on its screen
  Show(SW_SHOW);
  SetForegroundWindow(Handle());
  return true;
}

bool RobotSettingsWindow::OnCreate() {
  if (!CreateControls(kSettingsControls)) return false;
  HWND tabs = Control(IDC_SETTINGS_TABS);
  // Putting the tab control at the bottom of the sibling order lets the page controls in its area
  // draw above it.
  SetWindowPos(tabs, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  for (int page = 0; page < kPageCount; ++page) {
    std::wstring title = GbkToWide(kPageTitles[page]);
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = title.data();
    TabCtrl_InsertItem(tabs, page, &item);
  }
  HWND list = Control(IDC_SETTINGS_THESAURI);
  // Each row's check box holds whether that thesaurus is used.
  ListView_SetExtendedListViewStyle(list, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  RECT listRect;
  GetClientRect(list, &listRect);
  LVCOLUMNW column = {};
  column.mask = LVCF_WIDTH;
  // The column leaves room for a vertical scroll bar, so rows never need a horizontal one.
  column.cx = listRect.right - GetSystemMetrics(SM_CXVSCROLL);
  ListView_InsertColumn(list, 0, &column);
  // Fill runs before SelectPage, because SelectPage reads the random-colour tick to decide on the
  // mark.
  Fill();
  SelectPage(kGeneralPage);
  return true;
}

void RobotSettingsWindow::Fill() {
  const RobotSettings settings = target_.settings->Get();
  FillFontList();
  FillThesaurusList();
  for (const TextBox& box : kTextBoxes) {
    const std::string& value = settings.*box.field;
    // List kinds are shown through ListBoxText, without the outer ";".
    SetWindowTextGbk(Control(box.id), box.kind == BoxKind::kText ? value : ListBoxText(value));
  }
  for (const FlagBox& box : kFlagBoxes) Tick(box.id, settings.*box.field);
  for (const FontFlagBox& box : kFontFlagBoxes) Tick(box.id, settings.font.*box.field);

  HWND fonts = Control(IDC_SETTINGS_FONT);
  const int fontCount = int(SendMessageW(fonts, CB_GETCOUNT, 0, 0));
  int chosenFont = -1;
  // The first item matching the stored name is chosen. With no match, -1 clears the selection,
  // which Apply then treats as "keep the stored name".
  for (int index = 0; index < fontCount && chosenFont < 0; ++index) {
    if (ComboItemText(fonts, index) == settings.font.name) chosenFont = index;
  }
  SendMessageW(fonts, CB_SETCURSEL, WPARAM(chosenFont), 0);
  // An out-of-range size gives an index past the list, which leaves no size selected.
  SendMessageW(Control(IDC_SETTINGS_SIZE), CB_SETCURSEL, WPARAM(settings.font.size - kSmallestFontSize), 0);

  SetSwatchColour(COLORREF(settings.font.color));
  // Sets the swatch again: colour 0 when random, otherwise the stored colour; it also enables or
  // disables the swatch.
  ShowRandomColour(settings.randomColor);

  // Ticks only the radio that equals verifyMode; a mode outside 0 to 3 leaves none ticked.
  for (int mode = 0; mode < kVerifyModeCount; ++mode) Tick(IDC_SETTINGS_VERIFY_MODE_BASE + mode, mode == settings.verifyMode);
  SetWindowTextGbk(Control(IDC_SETTINGS_CATEGORY), std::to_string(settings.verifyCategory));
}

void RobotSettingsWindow::FillFontList() {
  HWND sizes = Control(IDC_SETTINGS_SIZE);
  // The box has no CBS_SORT, so the sizes stay in ascending order and index equals size minus 8.
  for (int size = kSmallestFontSize; size <= kLargestFontSize; ++size) AddComboItem(sizes, std::to_string(size));

  std::vector<std::wstring> names;
  LOGFONTW all = {};
  all.lfCharSet = DEFAULT_CHARSET;
  HDC dc = GetDC(Handle());
  // With DEFAULT_CHARSET and an empty face name, every family is listed once per character set it
  // has.
  EnumFontFamiliesExW(dc, &all, CollectFontName, LPARAM(&names), 0);
  ReleaseDC(Handle(), dc);
  // The system names a family once per character set; the list shows it once.
  std::set<std::wstring> listed;
  HWND fonts = Control(IDC_SETTINGS_FONT);
  for (const std::wstring& name : names) {
    if (listed.insert(name).second) SendMessageW(fonts, CB_ADDSTRING, 0, LPARAM(name.c_str()));
  }
}

void RobotSettingsWindow::FillThesaurusList() {
  HWND list = Control(IDC_SETTINGS_THESAURI);
  ListView_DeleteAllItems(list);
  // rows_ is kept so that list indices map back to thesaurus names in Apply and to paths in
  // OpenEditorOnRow.
  rows_ = BuildThesaurusRows(target_.store->runDirectory, target_.thesauri->Names());
  for (size_t row = 0; row < rows_.size(); ++row) {
    std::wstring name = GbkToWide(rows_[row].name);
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    item.iItem = int(row);
    item.pszText = name.data();
    ListView_InsertItem(list, &item);
    ListView_SetCheckState(list, int(row), rows_[row].ticked);
  }
}

bool RobotSettingsWindow::Apply() {
  // An empty nickname stops Apply before anything is written, and false keeps OK from saving or
  // closing.
  if (GetWindowTextGbk(Control(IDC_SETTINGS_NICKNAME)).empty()) {
    ShowMessageBox(Handle(), kInfoTitle, "机器人昵称不能为空。", 0);
    return false;
  }
  std::vector<std::string> ticked;
  HWND list = Control(IDC_SETTINGS_THESAURI);
  for (size_t row = 0; row < rows_.size(); ++row) {
    if (ListView_GetCheckState(list, int(row))) ticked.push_back(rows_[row].name);
  }
  // The ticked thesauri take effect here, before the settings themselves are stored.
  SetActiveThesauri(target_.thesauri, std::move(ticked));

  RobotSettings settings = target_.settings->Get();
  for (const TextBox& box : kTextBoxes) {
    std::string text = GetWindowTextGbk(Control(box.id));
    if (box.kind == BoxKind::kHalfWidthList) {
      text = ToHalfWidth(text);
      // The converted text is written back, so the box shows what is stored.
      SetWindowTextGbk(Control(box.id), text);
    }
    settings.*box.field = box.kind == BoxKind::kText ? text : ToSemicolonList(text);
  }
  for (const FlagBox& box : kFlagBoxes) settings.*box.field = Ticked(box.id);
  for (const FontFlagBox& box : kFontFlagBoxes) settings.font.*box.field = Ticked(box.id);

  // No line chosen: the stored name is not installed or the size is outside the list, and
  // the user did not change it.
  HWND fonts = Control(IDC_SETTINGS_FONT), sizes = Control(IDC_SETTINGS_SIZE);
  const int font = int(SendMessageW(fonts, CB_GETCURSEL, 0, 0)), size = int(SendMessageW(sizes, CB_GETCURSEL, 0, 0));
  // CB_ERR keeps the stored name or size. A chosen size is read back from its text, so "12" gives
  // 12.
  if (font != CB_ERR) settings.font.name = ComboItemText(fonts, font);
  if (size != CB_ERR) settings.font.size = LeadingInteger(ComboItemText(sizes, size));
  // Stored even while random is ticked, in which case ShowRandomColour has set the swatch to 0.
  settings.font.color = int32_t(swatchColour_);

  // The first ticked radio wins; with none ticked, the stored mode stays.
  for (int mode = 0; mode < kVerifyModeCount; ++mode) {
    if (Ticked(IDC_SETTINGS_VERIFY_MODE_BASE + mode)) {
      settings.verifyMode = mode;
      break;
    }
  }
  settings.verifyCategory = LeadingInteger(GetWindowTextGbk(Control(IDC_SETTINGS_CATEGORY)));

  // Both the live settings and the store's copy are updated; files are written only by Save.
  target_.settings->Set(settings);
  target_.store->settings = settings;
  return true;
}

bool RobotSettingsWindow::Save() {
  const AccountStore& store = *target_.store;
  // Both saves are attempted even when the first fails. The box names the settings file when that
  // save failed, or the list file otherwise, so with both failing only the settings path is shown.
  const bool settingsSaved = SaveAccountSettings(store);
  const bool listSaved = SaveActiveThesauri(store.runDirectory, *target_.thesauri);
  if (settingsSaved && listSaved) return true;
  const std::string path = settingsSaved ? ActiveListFilePath(store.runDirectory)
                                         : AccountSettingsPath(store.runDirectory, store.account.qqNumber);
  ShowMessageBox(Handle(), kErrorTitle, "设置没有保存，无法写入文件：" + path, MB_OK | MB_ICONERROR);
  return false;
}

void RobotSettingsWindow::SelectPage(int page) {
  for (int other = 0; other < kPageCount; ++other) {
    // Every id from a page's first to its last is shown or hidden, so a page's ids must form a
    // range without other pages' controls. Ids with no control are skipped.
    for (int id = kPageRange[other][0]; id <= kPageRange[other][1]; ++id) {
      if (HWND control = Control(id)) ShowWindow(control, other == page ? SW_SHOW : SW_HIDE);
    }
  }
  // The small mark beside the swatch shows only with "随机" ticked.
  if (page == kChatPage && !Ticked(IDC_SETTINGS_RANDOM)) ShowWindow(Control(IDC_SETTINGS_RANDOM_MARK), SW_HIDE);
  TabCtrl_SetCurSel(Control(IDC_SETTINGS_TABS), page);
}

int RobotSettingsWindow::SelectedPage() const { return TabCtrl_GetCurSel(Control(IDC_SETTINGS_TABS)); }

void RobotSettingsWindow::SetSwatchColour(COLORREF colour) {
  swatchColour_ = colour;
  // The old brush is deleted first, so at most one swatch brush exists at a time.
  if (swatchBrush_) DeleteObject(swatchBrush_);
  swatchBrush_ = CreateSolidBrush(colour);
  // Repainting makes the swatch ask for its brush again through WM_CTLCOLORSTATIC.
  InvalidateRect(Control(IDC_SETTINGS_SWATCH), nullptr, TRUE);
}

void RobotSettingsWindow::ShowRandomColour(bool random) {
  EnableWindow(Control(IDC_SETTINGS_SWATCH), !random);
  const bool pageShown = SelectedPage() == kChatPage;
  ShowWindow(Control(IDC_SETTINGS_RANDOM_MARK), random && pageShown ? SW_SHOW : SW_HIDE);
  // Unticked, the swatch goes back to the colour last applied.
  SetSwatchColour(random ? 0 : COLORREF(target_.settings->Get().font.color));
}

void RobotSettingsWindow::ChooseSwatchColour() {
  COLORREF custom[16];
  std::memset(custom, 0x20, sizeof custom);
  CHOOSECOLORW dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = Handle();
  dialog.rgbResult = 0;
  dialog.lpCustColors = custom;
  dialog.Flags = 0;
  // Cancelling the colour dialog leaves the swatch unchanged.
  if (ChooseColorW(&dialog)) SetSwatchColour(dialog.rgbResult);
}

void RobotSettingsWindow::OpenEditorOnRow(int row) {
  // A double click below the last row gives -1, which is rejected here along with rows past the
  // list and a missing editor callback.
  if (row < 0 || size_t(row) >= rows_.size() || !target_.openEditor) return;
  target_.openEditor(Handle(), rows_[size_t(row)].path);
}

bool RobotSettingsWindow::Ticked(int id) const { return IsDlgButtonChecked(Handle(), id) == BST_CHECKED; }

void RobotSettingsWindow::Tick(int id, bool ticked) { CheckDlgButton(Handle(), id, ticked ? BST_CHECKED : BST_UNCHECKED); }

bool RobotSettingsWindow::OnCommand(int id, int code, HWND) {
  if (id == IDC_SETTINGS_OK) {
    // When Apply fails its box has already been shown and the window stays open; when Save fails
    // the settings stay applied but the window stays open.
    if (Apply() && Save()) DestroyWindow(Handle());
  } else if (id == IDC_SETTINGS_APPLY) {
    Apply();
  } else if (id == IDC_SETTINGS_CANCEL || id == IDCANCEL) {
    DestroyWindow(Handle());
  } else if (id == IDC_SETTINGS_RANDOM && code == BN_CLICKED) {
    // By BN_CLICKED the auto check box has already toggled, so Ticked reads the new state.
    ShowRandomColour(Ticked(IDC_SETTINGS_RANDOM));
  } else if (id == IDC_SETTINGS_SWATCH && code == STN_CLICKED) {
    ChooseSwatchColour();
  } else if (id == IDC_SETTINGS_CATEGORY && code == EN_CHANGE) {
    // Setting "0" raises EN_CHANGE again and re-enters this branch with the new text.
    if (IsNegativeCategory(GetWindowTextGbk(Control(IDC_SETTINGS_CATEGORY)))) {
      SetWindowTextGbk(Control(IDC_SETTINGS_CATEGORY), "0");
    }
  } else {
    return false;
  }
  return true;
}

bool RobotSettingsWindow::OnNotify(const NMHDR& header, LRESULT* result) {
  const int id = int(header.idFrom);
  if (header.code == TCN_SELCHANGE && id == IDC_SETTINGS_TABS) {
    // By TCN_SELCHANGE the tab control has already moved, so SelectedPage returns the newly chosen
    // page.
    SelectPage(SelectedPage());
  } else if (header.code == NM_DBLCLK && id == IDC_SETTINGS_THESAURI) {
    // A list view's NM_DBLCLK carries an NMITEMACTIVATE, whose iItem is the clicked row.
    OpenEditorOnRow(reinterpret_cast<const NMITEMACTIVATE&>(header).iItem);
  } else {
    return false;
  }
  *result = 0;
  return true;
}

LRESULT RobotSettingsWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // Returning the swatch brush paints the swatch's background in the chosen colour; every other
  // static keeps the default handling.
  if (message == WM_CTLCOLORSTATIC && reinterpret_cast<HWND>(lParam) == Control(IDC_SETTINGS_SWATCH)) {
    return LRESULT(swatchBrush_);
  }
  return WindowBase::HandleMessage(message, wParam, lParam);
}
