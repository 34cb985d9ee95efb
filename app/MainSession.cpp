/*
 * Sets up, starts and ends the robot of one main session. OpenMainSession builds a new engine
 * around the session's bridge and log, binds it to the host functions and to the binding, frees
 * any earlier engine, then scans the plug-ins. StartHandlingEvents routes the client's events
 * through the binding, and status events also to the session lifecycle. CloseMainSession stops the
 * traffic before it unbinds and frees the engine.
 */
#include "app/MainSession.h"

#include "engine/Thesaurus.h"
#include "pluginhost/HostFunctions.h"
#include "pluginhost/PluginManager.h"

std::vector<std::string> OpenMainSession(MainSession& session, const LoadedContacts& contacts, RobotHooks hooks,
                                         SendPacing pacing) {
  // The bridge gets the group and discussion lists before the engine that uses it is made.
  session.bridge.SetContactLists(contacts.groups, contacts.discussions);
  auto robot = std::make_unique<RobotEngine>(session.store.runDirectory, session.bridge, session.log,
                                             WithPluginNotifications(std::move(hooks), session.plugins), pacing);
  robot->settings.Set(session.store.settings);
  LoadActiveThesauri(session.store.runDirectory, &robot->thesauri);
  BindPluginHost(robot.get());
  session.binding.Bind(robot.get());
  // The new engine is bound before the swap; afterwards `robot` holds the previous engine, if any.
  session.robot.swap(robot);
  robot.reset();  // the earlier set-up's engine, which no thread can reach any more
  std::vector<std::string> rejected = ScanPlugins(session.plugins, session.store.runDirectory);
  FillPluginTree(session.plugins);
  return rejected;
}

void StartHandlingEvents(MainSession& session) {
  session.log.AddLogLine("系统", session.store.settings.nickname + "初始化成功。");
  session.client.SetEventHandlers(RobotEventHandlers(session.binding, [&session](int code, const std::string& text) {
    session.lifecycle.HandleStatusEvent(code, text);
  }));
}

void CloseMainSession(MainSession& session, ExitView& view, SessionExit exit) {
  const bool closeRequest = exit == SessionExit::kCloseRequest;
  view.HideMainWindow();
  RobotEngine& robot = *session.robot;
  // A running robot is switched off first, before its settings are read and the plug-ins unload.
  if (robot.robotRunning) ToggleRobot(robot);
  if (closeRequest) {
    session.store.settings = robot.settings.Get();
    SaveAccountSettings(session.store);
    SaveActiveThesauri(session.store.runDirectory, robot.thesauri);
  }
  view.RemoveTrayIcon();
  UnloadAllPlugins(session.plugins);
  view.ProcessPendingEvents();
  // Only a close request logs out; quitting goes straight on to stopping the client.
  if (closeRequest) session.client.Logout();
  view.ProcessPendingEvents();
  session.client.Stop();
  view.WaitForOtherWork();
  // Host functions and handlers let go of the engine only after the client has stopped and the
  // view's other work has ended, so the reset frees an engine nothing can reach.
  BindPluginHost(nullptr);
  session.binding.Bind(nullptr);
  session.robot.reset();
}
