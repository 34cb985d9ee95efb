// The robot as the main window holds it, without the window: the contact lists for the
// engine, the plug-ins, the message view's model, the engine and the session handling; what
// the window's creation sets up once it has its trees, and the exit path of a close request.
// The main window and the console each own one.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/AccountStore.h"
#include "app/ClientBridge.h"
#include "app/LoginFlow.h"
#include "app/SessionLifecycle.h"
#include "engine/RobotBinding.h"
#include "engine/MessageLog.h"
#include "engine/RobotEngine.h"
#include "pluginhost/PluginList.h"
#include "webqq/WebQQClient.h"

struct MainSession {
  MainSession(WebQQClient& webClient, AccountStore& accountStore, SessionView& sessionView)
      : client(webClient), store(accountStore), bridge(webClient), lifecycle(webClient, sessionView) {}
  WebQQClient& client;
  AccountStore& store;
  ClientBridge bridge;
  MessageLog log;
  PluginList plugins;
  SessionLifecycle lifecycle;
  RobotBinding binding;  // the engine the client's handlers reach
  std::unique_ptr<RobotEngine> robot;
};

// The window's own steps of the exit path, called on the thread that runs it.
class ExitView {
 public:
  virtual ~ExitView() = default;
  virtual void HideMainWindow() = 0;
  virtual void RemoveTrayIcon() = 0;
  virtual void ProcessPendingEvents() = 0;
  // Once the client has stopped: returns when no other work of the view's can reach the engine.
  virtual void WaitForOtherWork() = 0;
};

// How a session ends: a close request saves the account's settings and the thesauri in use
// and logs out; quitting (the tray menu's exit) does neither. Both unload the plug-ins, stop
// the client and free the engine, in the same order.
enum class SessionExit { kCloseRequest, kQuit };

// After the trees are built: a new engine with `hooks` (the plug-in notifications are added
// here) and the thesauri in use, bound to the host functions, the plug-ins scanned and all
// disabled. No event reaches the engine yet (see StartHandlingEvents). An engine of an earlier set-up is destroyed once no poll
// thread or plug-in thread is inside it any more. Returns the files under "libzpl" that are
// no plug-in, for the caller to name.
std::vector<std::string> OpenMainSession(MainSession& session, const LoadedContacts& contacts, RobotHooks hooks,
                                         SendPacing pacing);

// The row nickname + "初始化成功。", then the client's handlers lead to the engine (status
// events also to the session handling). Called once the caller's own set-up is done, so that
// the first message already meets the plug-ins it enabled.
void StartHandlingEvents(MainSession& session);

// The end of the session: stops the send worker, saves the account's settings and the
// thesauri in use (close request), unloads the plug-ins, logs out (close request) and stops
// the client, with the window's steps in between; then the host functions and the client's
// handlers let go of the engine, which is freed. Afterwards no handler runs.
void CloseMainSession(MainSession& session, ExitView& view, SessionExit exit);
