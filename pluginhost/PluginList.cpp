/*
 * Keeps the loaded plug-ins and decides when each plug-in DLL may be freed. Entries live in
 * entries_ under mutex_; disabling, replacing, removing or unloading an entry moves its module
 * into releasedModules_ through ReleaseModule, and FreeIdleReleasedModules frees only modules with
 * no routine running in them, and only while no counted host call is in progress. Notifications
 * copy the routines to call under the lock, then bracket each call with EnterCall and LeaveCall
 * outside the lock, so a routine may call back into the host or into this list. ReleaseModule and
 * FreeDynLib always run after the lock is dropped, because they take mutex_ themselves or may call
 * back into the host.
 */
#include "pluginhost/PluginList.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

#include "pluginhost/HostFunctions.h"
#include "zuvo/platform/DynLib.h"

namespace {

constexpr int32_t kFirstPluginId = 1000;

// Each event maps to one routine address from the plug-in's info; 0 means the plug-in has no
// routine for that event, and callers skip it.
intptr_t RoutineFor(const PluginInfo& info, PluginEvent event) {
  switch (event) {
    case PluginEvent::kMessage:
      return info.onMessage;
    case PluginEvent::kStatus:
      return info.onStatus;
    case PluginEvent::kFriendRequest:
      return info.onFriendRequest;
  }
  // Reached only for a value outside the three events, which then counts as having no routine.
  return 0;
}

}  // namespace

PluginList::~PluginList() { UnloadAll(); }

std::vector<PluginEntry> PluginList::Entries() const {
  MutexLock lock(mutex_);
  // A copy, so callers read it without holding the lock; the shared modules in it stay alive as
  // long as the copy does.
  return entries_;
}

bool PluginList::FindById(int32_t id, PluginEntry* entry) const {
  MutexLock lock(mutex_);
  for (const PluginEntry& candidate : entries_) {
    if (candidate.id != id) continue;
    *entry = candidate;
    return true;
  }
  return false;
}

bool PluginList::FindByPath(std::string_view path, PluginEntry* entry) const {
  MutexLock lock(mutex_);
  for (const PluginEntry& candidate : entries_) {
    if (candidate.path != path) continue;
    *entry = candidate;
    return true;
  }
  return false;
}

int32_t PluginList::TakeNextPluginId() {
  MutexLock lock(mutex_);
  // The sum doubles with every load, so it leaves 32 bits after some twenty loads of a run.
  int64_t sum = entries_.empty() ? kFirstPluginId : 0;
  bool fits = true;
  for (size_t i = 0; i < entries_.size() && fits; ++i) {
    sum += int64_t{entries_[i].id} + int64_t(i + 1);
    // The check stops the loop at the first sum above the int32 limit, so the sum is never read
    // after that.
    fits = sum <= std::numeric_limits<int32_t>::max();
  }
  int32_t id = 0;
  if (fits) {
    id = static_cast<int32_t>(sum);
  } else if (highestIssuedId_ < std::numeric_limits<int32_t>::max()) {
    // Once the sum is too large, ids count up from the highest ever issued, and never go below 2.
    id = std::max(highestIssuedId_ + 1, 2);
  } else {
    // Two billion loads later: the smallest id nobody in the list holds.
    id = 2;
    while (std::any_of(entries_.begin(), entries_.end(), [id](const PluginEntry& e) { return e.id == id; })) ++id;
  }
  // Remembered even when the sum is used, so the counting fallback starts above every id already
  // given out; the id joins entries_ only when the caller stores an entry.
  highestIssuedId_ = std::max(highestIssuedId_, id);
  return id;
}

void PluginList::StorePluginEntry(PluginEntry entry) {
  std::shared_ptr<LoadedModule> replacedModule;
  {
    MutexLock lock(mutex_);
    auto same = std::find_if(entries_.begin(), entries_.end(),
                             [&](const PluginEntry& e) { return e.path == entry.path; });
    // Entries are keyed by path: storing a path already in the list replaces that entry and keeps
    // its place.
    if (same == entries_.end()) {
      entries_.push_back(std::move(entry));
    } else {
      // The old module is released only if the new entry brings a different one; storing the same
      // module again must not queue it for freeing.
      if (same->module != entry.module) replacedModule = same->module;
      *same = std::move(entry);
    }
  }
  // Called after the lock is dropped, since ReleaseModule takes mutex_ itself.
  if (replacedModule) ReleaseModule(std::move(replacedModule));
}

bool PluginList::DisablePlugin(int32_t id) {
  std::shared_ptr<LoadedModule> module;
  {
    MutexLock lock(mutex_);
    auto it = std::find_if(entries_.begin(), entries_.end(), [id](const PluginEntry& e) { return e.id == id; });
    if (it == entries_.end()) return false;
    // The entry stays in the list, disabled and without a module, so its id and path can still be
    // found; disabling it again still returns true.
    it->enabled = false;
    module = std::move(it->module);
    it->module.reset();
  }
  if (module) ReleaseModule(std::move(module));
  return true;
}

void PluginList::ReleaseDisabledModules() {
  std::vector<std::shared_ptr<LoadedModule>> modules;
  {
    MutexLock lock(mutex_);
    for (PluginEntry& entry : entries_) {
      // Only disabled entries that still hold a module are released; the others are left as they
      // are.
      if (entry.enabled || !entry.module) continue;
      modules.push_back(std::move(entry.module));
      entry.module.reset();
    }
  }
  for (auto& module : modules) ReleaseModule(std::move(module));
  // Called even when nothing was collected, so modules released earlier and idle by now are freed
  // too.
  FreeIdleReleasedModules();
}

bool PluginList::RemovePlugin(int32_t id) {
  std::shared_ptr<LoadedModule> module;
  {
    MutexLock lock(mutex_);
    auto it = std::find_if(entries_.begin(), entries_.end(), [id](const PluginEntry& e) { return e.id == id; });
    if (it == entries_.end()) return false;
    module = std::move(it->module);
    entries_.erase(it);
  }
  if (module) ReleaseModule(std::move(module));
  return true;
}

void PluginList::UnloadAll(int waitMilliseconds) {
  std::vector<std::shared_ptr<LoadedModule>> modules;
  {
    MutexLock lock(mutex_);
    for (PluginEntry& entry : entries_) {
      entry.enabled = false;
      // Every module is queued, so after this no entry holds a module or is enabled.
      if (entry.module) modules.push_back(std::move(entry.module));
      entry.module.reset();
    }
  }
  for (auto& module : modules) ReleaseModule(std::move(module));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
  // Polls every millisecond until all releases are done or the time runs out; modules still busy
  // at the deadline stay queued and are not freed here.
  while (PendingReleases() != 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    FreeIdleReleasedModules();
  }
}

size_t PluginList::PendingReleases() const {
  MutexLock lock(mutex_);
  // Counts frees under way on other threads as well, so UnloadAll keeps waiting until their
  // FreeDynLib calls have returned.
  return releasedModules_.size() + freesInProgress_;
}

void PluginList::ReleaseModule(std::shared_ptr<LoadedModule> module) {
  {
    MutexLock lock(mutex_);
    // The flag makes a second release of the same module a no-op and makes EnterCall refuse new
    // calls into it from now on.
    if (module->released) return;
    module->released = true;
    releasedModules_.push_back(std::move(module));
  }
  FreeIdleReleasedModules();
}

void PluginList::FreeIdleReleasedModules() {
  std::vector<std::shared_ptr<LoadedModule>> idle;
  {
    MutexLock lock(mutex_);
    if (releasedModules_.empty()) return;
    // A host function running now may have been called from any of these DLLs.
    if (HostCallsInProgress() != 0) return;
    // Busy modules move to the front in order, so the idle ones form the tail that is moved out
    // and erased.
    auto busy = std::stable_partition(releasedModules_.begin(), releasedModules_.end(),
                                      [](const std::shared_ptr<LoadedModule>& m) { return m->activeCalls != 0; });
    idle.assign(std::make_move_iterator(busy), std::make_move_iterator(releasedModules_.end()));
    releasedModules_.erase(busy, releasedModules_.end());
    // Raised under the lock before the lock is dropped, so PendingReleases never reads zero while
    // a free is still under way.
    freesInProgress_ += idle.size();
  }
  // Outside the lock: the DLL's unload notification runs here and may call the host.
  for (auto& module : idle) FreeDynLib(module->lib);
  if (idle.empty()) return;
  MutexLock lock(mutex_);
  freesInProgress_ -= idle.size();
}

bool PluginList::EnterCall(LoadedModule& module) {
  MutexLock lock(mutex_);
  // Checking the flag and raising activeCalls under one lock means a module is either already
  // queued for freeing, and the call is refused, or held busy until LeaveCall.
  if (module.released) return false;
  ++module.activeCalls;
  // Host calls this routine makes on this thread are left uncounted, since activeCalls already
  // keeps its DLL loaded.
  EnterCountedPluginRoutine();
  return true;
}

void PluginList::LeaveCall(LoadedModule& module) {
  bool mayFree = false;
  {
    MutexLock lock(mutex_);
    LeaveCountedPluginRoutine();
    --module.activeCalls;
    // A free is tried only when something is waiting to be freed, which spares the common case a
    // second lock.
    mayFree = !releasedModules_.empty();
  }
  // Back in host code: the routine has returned, so its DLL may go now.
  if (mayFree) FreeIdleReleasedModules();
}

std::vector<PluginList::PluginCall> PluginList::CallsFor(PluginEvent event, bool robotRunning) const {
  std::vector<PluginCall> calls;
  MutexLock lock(mutex_);
  for (const PluginEntry& entry : entries_) {
    intptr_t routine = RoutineFor(entry.info, event);
    // Disabled entries, entries without a module and plug-ins without a routine for this event are
    // never called.
    if (!entry.enabled || !entry.module || routine == 0) continue;
    // While the robot is stopped only system plug-ins hear about events.
    if (!robotRunning && !IsSystemPlugin(entry.info)) continue;
    // Copying the shared module keeps the module object alive for the calls, even if the entry is
    // removed meanwhile.
    calls.push_back({entry.module, routine});
  }
  return calls;
}

template <typename CallRoutine>
void PluginList::Notify(PluginEvent event, bool robotRunning, const CallRoutine& callRoutine) {
  for (const PluginCall& call : CallsFor(event, robotRunning)) {
    if (!EnterCall(*call.module)) continue;  // released since the walk began
    // The routine runs without mutex_ held, so it may call host functions or this list.
    callRoutine(call.routine);
    LeaveCall(*call.module);
  }
}

void PluginList::NotifyMessage(int kind, const std::string& source, const std::string& sender,
                               const std::string& content, bool robotRunning) {
  Notify(PluginEvent::kMessage, robotRunning, [&](intptr_t routine) {
    reinterpret_cast<ZplOnMessage>(routine)(kind, source.c_str(), sender.c_str(), content.c_str());
  });
}

void PluginList::NotifyStatus(int code, const std::string& text, bool robotRunning) {
  Notify(PluginEvent::kStatus, robotRunning,
         [&](intptr_t routine) { reinterpret_cast<ZplOnStatus>(routine)(code, text.c_str()); });
}

void PluginList::NotifyFriendRequest(const std::string& account, const std::string& fromUin,
                                     const std::string& message, bool robotRunning) {
  Notify(PluginEvent::kFriendRequest, robotRunning, [&](intptr_t routine) {
    reinterpret_cast<ZplOnFriendRequest>(routine)(account.c_str(), fromUin.c_str(), message.c_str());
  });
}

RobotHooks WithPluginNotifications(RobotHooks hooks, PluginList& list) {
  // Each hook captures the list by reference, so the list must outlive every hook it is copied
  // into.
  hooks.notifyPluginsMessage = [&list](int kind, const std::string& source, const std::string& sender,
                                       const std::string& content, bool robotRunning) {
    list.NotifyMessage(kind, source, sender, content, robotRunning);
  };
  hooks.notifyPluginsFriendRequest = [&list](const std::string& account, const std::string& fromUin,
                                             const std::string& message, bool robotRunning) {
    list.NotifyFriendRequest(account, fromUin, message, robotRunning);
  };
  hooks.notifyPluginsStatus = [&list](int code, const std::string& text, bool robotRunning) {
    list.NotifyStatus(code, text, robotRunning);
  };
  return hooks;
}

bool PluginList::CallSettings(int32_t id, intptr_t owner) {
  std::shared_ptr<LoadedModule> module;
  intptr_t routine = 0;
  {
    MutexLock lock(mutex_);
    for (const PluginEntry& entry : entries_) {
      if (entry.id != id) continue;
      if (entry.enabled && entry.module) {
        module = entry.module;
        routine = entry.info.onSettings;
      }
      // Only the first entry with the id is looked at, whether or not it can be called.
      break;
    }
  }
  // False when the plug-in is unknown, disabled, has no module or no settings routine, or was
  // released after the lookup.
  if (!module || routine == 0 || !EnterCall(*module)) return false;
  // The routine is called with mutex_ dropped, as in Notify, and its module is kept from being
  // freed by EnterCall until LeaveCall.
  reinterpret_cast<ZplOnSettings>(routine)(owner);
  LeaveCall(*module);
  return true;
}
