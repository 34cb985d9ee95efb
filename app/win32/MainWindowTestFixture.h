// The main window test programs' fixture: account 10001 logged in against the simulator,
// its lists loaded and the main window open, with helpers that read the window's trees.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SimControl.h"
#include "app/win32/MainWindow.h"
#include "app/win32/resource.h"
#include "uitesting/WindowTestKit.h"
#include "ui/WideText.h"
#include "webqq/UinBookLink.h"
#include "zuvo/platform/Clock.h"
#include "zuvo/platform/File.h"
#include "zuvo/platform/Process.h"

inline std::vector<std::string> TreeLines(HWND tree) {
  std::vector<std::string> lines;
  for (HTREEITEM top = TreeView_GetRoot(tree); top; top = TreeView_GetNextSibling(tree, top)) {
    wchar_t text[256];
    TVITEMW item = {};
    item.mask = TVIF_TEXT;
    item.hItem = top;
    item.pszText = text;
    item.cchTextMax = 256;
    TreeView_GetItem(tree, &item);
    lines.push_back(WideToGbk(text));
    for (HTREEITEM child = TreeView_GetChild(tree, top); child; child = TreeView_GetNextSibling(tree, child)) {
      item.hItem = child;
      TreeView_GetItem(tree, &item);
      lines.push_back("  " + WideToGbk(text));
    }
  }
  return lines;
}

inline std::string ListCell(HWND list, int row, int column) {
  wchar_t text[512] = {};
  ListView_GetItemText(list, row, column, text, 512);
  return WideToGbk(text);
}

inline size_t SimCount(const std::string& path) { return SimGet("/__sim/requests?path=" + path).size(); }

// A window of this thread with the title, or null.
inline HWND FindOwnWindow(const std::string& title) { return FindTitledWindow(GetCurrentThreadId(), title); }

// Account 10001 with two categories, three friends (one of an unknown category), one group
// and no discussion; logged in, the lists loaded, the main window open.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(SimBaseUrl().empty()) << "run through tools/with-sim";
    UinBookLink::SetLibraryPath(RunDirectory() + UINBOOK_RELATIVE_PATH);
    SimResetWithTesterAccount();
    SimPost("/__sim/categories", R"({"owner":"10001","index":1,"name":)" + SimJsonText("同学") + "}");
    SimPost("/__sim/friends", R"({"uin":"2001","qq":"20001","nick":"Tom","markname":"","category":0,"vip":false})");
    SimPost("/__sim/friends",
            R"({"uin":"2002","qq":"20002","nick":"Ann","markname":)" + SimJsonText("老板") + R"(,"category":1})");
    SimPost("/__sim/friends", R"({"uin":"2003","qq":"20003","nick":"Zed","markname":"","category":9})");
    SimPost("/__sim/groups", R"({"gid":"3001","code":"4001","number":"50001","name":"Fans","markname":""})");

    runDirectory = RunDirectory() + "\\mainwin" + std::to_string(RandomBetween(0, 1 << 30));
    ASSERT_TRUE(CreateFolderTree(runDirectory + "\\Thesaurus"));
    ASSERT_TRUE(CreateFolderTree(runDirectory + "\\libzpl"));
    ASSERT_TRUE(ReplaceWholeFile(runDirectory + "\\Thesaurus\\问候.zc", "#你好\r\n你好呀\r\n"));
    ASSERT_TRUE(ReplaceWholeFile(runDirectory + "\\Thesaurus\\syck.txt", "问候\r\n"));
    store.runDirectory = runDirectory;
    store.account.qqNumber = "10001";
    ASSERT_TRUE(CreateFolderTree(AccountFolderPath(runDirectory, "10001")));
    ASSERT_EQ(client.Login("10001", "pw"), "登录成功!");
    ASSERT_TRUE(client.Login2(kStatusOnline));
    ASSERT_TRUE(client.LoadFriends(&contacts.friends, &contacts.categories));
    ASSERT_TRUE(client.LoadGroups(&contacts.groups));
    ASSERT_TRUE(client.LoadDiscussions(&contacts.discussions));
    window = std::make_unique<MainWindow>(client, store);
    ASSERT_TRUE(window->Open(contacts, [this](const std::string& text) { progress.push_back(text); }));
  }

  void TearDown() override {
    if (HasFailure()) SaveScreenshot(::testing::UnitTest::GetInstance()->current_test_info()->name());
    window.reset();
    client.Stop();
  }

  HWND Control(int id) const { return window->Control(id); }
  // A kick with `reason`: the window titled `windowTitle` opens (and is closed here); the
  // session is logged out or kept.
  void ExpectKickHandling(const std::string& reason, const std::string& windowTitle, bool loggedOut);
  HWND List() { return window->Messages().Handle(); }
  bool ListShows(const std::string& content) {
    const int count = ListView_GetItemCount(List());
    for (int row = 0; row < count; ++row) {
      if (ListCell(List(), row, 2) == content) return true;
    }
    return false;
  }

  std::string runDirectory;
  AccountStore store;
  WebQQClient client{SimServiceAddresses()};
  LoadedContacts contacts;
  std::vector<std::string> progress;
  std::unique_ptr<MainWindow> window;
};
