/*
 * Checks MessageBoxFlags against expected flag values written as plain integers, covering every
 * icon and every button choice at least once.
 */
#include "zuvo/platform/MessageBox.h"

#include <gtest/gtest.h>

namespace {

// The flag values the program's boxes are known by.
TEST(MessageBox, StylesMapToTheSystemsFlags) {
  using I = MessageBoxIcon;
  using B = MessageBoxButtons;
  struct Case { MessageBoxStyle style; uint32_t flags; };
  const Case cases[] = {
      {{I::kNone, B::kOk}, 0},           {{I::kError, B::kOk}, 16},
      {{I::kQuestion, B::kOkCancel}, 33}, {{I::kQuestion, B::kYesNo}, 36},
      {{I::kExclamation, B::kOk}, 48},    {{I::kExclamation, B::kOkCancel}, 49},
      {{I::kInformation, B::kOk}, 64},    {{I::kQuestion, B::kYesNoCancel}, 35},
  };
  // Streaming the expected value names the failing case in the report, since the style itself does
  // not print.
  for (const Case& c : cases) EXPECT_EQ(MessageBoxFlags(c.style), c.flags) << c.flags;
}

}  // namespace
