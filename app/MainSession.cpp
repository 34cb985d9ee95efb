#include "app/MainSession.h"

#include "engine/Thesaurus.h"
#include "pluginhost/HostFunctions.h"
#include "pluginhost/PluginManager.h"

std::vector<std::string> OpenMainSession(MainSession& session, const LoadedContacts& contacts, RobotHooks hooks,
                                         SendPacing pacing) {
  session.bridge.SetContactLists(contacts.groups, contacts.discussions);
  hooks.handleSessionStatus = [&session](int code, const std::string& text) {
    session.lifecycle.HandleStatusEvent(code, text);
  };
  session.robot = std::make_unique<RobotEngine>(session.store.runDirectory, session.bridge, session.log,
                                                WithPluginNotifications(std::move(hooks), session.plugins), pacing);
  session.robot->settings.Set(session.store.settings);
  BindPluginHost(session.robot.get());
  std::vector<std::string> rejected = ScanPlugins(session.plugins, session.store.runDirectory);
  FillPluginTree(session.plugins);
  session.log.AddLogLine("系统", session.store.settings.nickname + "初始化成功。");
  session.client.SetEventHandlers(RobotEventHandlers(*session.robot));
  LoadActiveThesauri(session.store.runDirectory, &session.robot->thesauri);
  return rejected;
}

void CloseMainSession(MainSession& session, ExitView& view) {
  view.HideMainWindow();
  RobotEngine& robot = *session.robot;
  if (robot.robotRunning) ToggleRobot(robot);
  session.store.settings = robot.settings.Get();
  SaveAccountSettings(session.store);
  SaveActiveThesauri(session.store.runDirectory, robot.thesauri);
  view.RemoveTrayIcon();
  UnloadAllPlugins(session.plugins);
  view.ProcessPendingEvents();
  session.client.Logout();
  view.ProcessPendingEvents();
  session.client.Stop();  // no handler may run into the engine once it is gone
  BindPluginHost(nullptr);
  session.robot.reset();
}
