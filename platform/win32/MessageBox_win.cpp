/*
 * Turns a MessageBoxStyle into Windows MessageBox flags by looking up the icon and the button
 * choice in one table each and OR-ing the two entries.
 */
#include "zuvo/platform/MessageBox.h"

#include <windows.h>

uint32_t MessageBoxFlags(MessageBoxStyle style) {
  static const UINT kIconFlags[] = {0, MB_ICONINFORMATION, MB_ICONEXCLAMATION, MB_ICONERROR, MB_ICONQUESTION};
  static const UINT kButtonFlags[] = {MB_OK, MB_OKCANCEL, MB_YESNO, MB_YESNOCANCEL};
  static_assert(sizeof kIconFlags / sizeof kIconFlags[0] == int(MessageBoxIcon::kQuestion) + 1, "one flag an icon");
  static_assert(sizeof kButtonFlags / sizeof kButtonFlags[0] == int(MessageBoxButtons::kYesNoCancel) + 1,
                "one flag a button choice");
  // The enum values index the tables directly, so each enumerator's value must equal its position
  // in its table.
  return kIconFlags[int(style.icon)] | kButtonFlags[int(style.buttons)];
}
