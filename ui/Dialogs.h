// Message boxes and the input box, with GBK texts.
#pragma once
#include <windows.h>

#include <string>
#include <string_view>

#include "zuvo/platform/MessageBox.h"

// The fixed message-box titles.
extern const char kInfoTitle[];      // information
extern const char kWarningTitle[];   // start-up failures and warnings
extern const char kQuestionTitle[];  // questions
extern const char kErrorTitle[];     // errors

// Window thread. MessageBox's flags and result (IDOK, IDYES, ...; 0 when it failed).
int ShowMessageBox(HWND owner, std::string_view title, std::string_view text, UINT flags);
// The same for a box that the robot's portable logic describes.
int ShowMessageBox(HWND owner, std::string_view title, std::string_view text, MessageBoxStyle style);
// The MessageBoxW flags (MB_*) for a style.
UINT MessageBoxFlags(MessageBoxStyle style);

// Window thread. A modal dialog with `prompt`, an edit field holding `*text` at first, "确定"
// and "取消". True when confirmed, with the field's text in `*text`; false leaves it as it was.
bool ShowInputBox(HWND owner, std::string_view title, std::string_view prompt, std::string* text);

// Window thread. The system's open-file dialog; `filter` holds description and pattern pairs
// separated by "|" ("插件(*.zpl)|*.zpl|所有文件|*.*"). True with the chosen file's full path.
bool ChooseFileToOpen(HWND owner, std::string_view title, std::string_view filter, std::string* path);

// The input box's control ids, for those who drive it.
enum InputBoxControl { kInputBoxPromptId = 100, kInputBoxEditId = 101 };
