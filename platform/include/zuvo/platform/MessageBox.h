// What a message box shows, in portable terms: the robot's logic names the icon and the
// buttons, and only the window code turns them into the system's flags.
#pragma once

#include <cstdint>

enum class MessageBoxIcon { kNone, kInformation, kExclamation, kError, kQuestion };
enum class MessageBoxButtons { kOk, kOkCancel, kYesNo, kYesNoCancel };

struct MessageBoxStyle {
  MessageBoxIcon icon = MessageBoxIcon::kNone;
  MessageBoxButtons buttons = MessageBoxButtons::kOk;
};

inline bool operator==(MessageBoxStyle a, MessageBoxStyle b) { return a.icon == b.icon && a.buttons == b.buttons; }
inline bool operator!=(MessageBoxStyle a, MessageBoxStyle b) { return !(a == b); }
