// The text rules of the robot settings window, apart from the window: how the stored lists
// appear in their boxes, what the boxes' texts become, and the rows of the thesaurus list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A stored semicolon list as its box shows it: without the outer ";" (";10001;10002;" ->
// "10001;10002").
std::string ListBoxText(std::string_view stored);

// Full-width forms of ASCII characters (an input method's digits, letters, "；") and the
// ideographic space become ASCII; every other character stays, byte for byte.
std::string ToHalfWidth(std::string_view gbk);

// The leading integer of a box's text (optional sign, then digits); 0 when there is none.
int32_t LeadingInteger(std::string_view text);
// The category box never keeps a negative number.
inline bool IsNegativeCategory(std::string_view text) { return LeadingInteger(text) < 0; }

// One line of the thesaurus list: the name shown and ticked, the file a double click opens.
struct ThesaurusRow {
  std::string name;
  std::string path;
  bool ticked = false;
};
// Every thesaurus file (sub-folders first), named by FileBaseName; files with an empty name
// are left out. A row is ticked when its name is in use.
std::vector<ThesaurusRow> BuildThesaurusRows(std::string_view runDirectory, const std::vector<std::string>& inUse);
