// Every host function copies its text arguments in (0 becomes ""), runs the engine's
// operation, and for functions 1, 2 and 4 keeps the result in a per-thread slot of its own
// that the next call of the same function on the same thread replaces. The slots are
// thread_local strings of the program itself, so a thread's results go when the thread ends.
#include "pluginhost/HostFunctions.h"

#include <atomic>
#include <string>

#include "engine/RobotBinding.h"
#include "engine/RobotEngine.h"

// Plug-ins pass the message kind straight through to QueueMessage, so both numberings must agree
// value for value.
static_assert(int(ZplKindFriend) == kKindFriend && int(ZplKindGroup) == kKindGroup &&
                  int(ZplKindTemporary) == kKindTemporary && int(ZplKindDiscussion) == kKindDiscussion,
              "plug-ins and the robot number the message kinds alike");

namespace {

// Shared by every host function; BindPluginHost sets the engine it hands out, and until then the
// functions answer their failure values.
RobotBinding gBinding;
// Host calls from threads that are not inside a counted plug-in routine; while it is above zero,
// PluginList frees no released DLL.
std::atomic<int> gHostCallsInProgress{0};

// Above zero while this thread runs a plug-in routine entered through PluginList::EnterCall; that
// module's own active-call count already keeps its DLL loaded.
thread_local int tCountedRoutineDepth = 0;
thread_local std::string tNumberResult;
thread_local std::string tStrangerInfoResult;
thread_local std::string tFriendAnswerResult;

// A null pointer from a plug-in becomes an empty string rather than being read.
std::string CopyIn(const char* text) { return text ? std::string(text) : std::string(); }

// Counts the call and holds the binding for its length.
class HostCall {
 public:
  // Only calls made outside any counted routine are counted, such as calls from a plug-in's own
  // threads, since nothing else shows which DLL they come from.
  HostCall() : counted_(tCountedRoutineDepth == 0), call_(gBinding) {
    if (counted_) gHostCallsInProgress.fetch_add(1);
  }
  ~HostCall() {
    if (counted_) gHostCallsInProgress.fetch_sub(1);
  }
  HostCall(const HostCall&) = delete;
  HostCall& operator=(const HostCall&) = delete;
  RobotEngine* engine() const { return call_.engine(); }

 private:
  const bool counted_;
  RobotBinding::Call call_;
};

// The returned pointer stays valid until the slot is next assigned, so it must point into the slot
// and not into result.
const char* KeepResult(std::string* slot, std::string result) {
  *slot = std::move(result);
  return slot->c_str();
}

extern "C" int32_t ZPL_CALL ApiSendMessage(int32_t kind, const char* target, const char* member,
                                           const char* content) {
  HostCall call;
  // No engine bound: 0 tells the plug-in nothing was queued.
  if (!call.engine()) return 0;
  return QueueMessage(*call.engine(), kind, CopyIn(target), CopyIn(member), CopyIn(content)) ? 1 : 0;
}

extern "C" const char* ZPL_CALL ApiGetNumber(int32_t type, const char* id) {
  HostCall call;
  std::string number;
  // Types other than the two lookups known here are never passed to the client and give an empty
  // result.
  if (call.engine() && (type == kNumberOfUin || type == kNumberOfGroupCode)) number = call.engine()->client.LookupQQNumber(type, CopyIn(id));
  return KeepResult(&tNumberResult, std::move(number));
}

extern "C" const char* ZPL_CALL ApiGetStrangerInfo(int32_t type, const char* uin) {
  HostCall call;
  std::string info;
  if (call.engine() && (type == kStrangerNickname || type == kStrangerLocation)) {
    info = call.engine()->client.GetStrangerInfo(type, CopyIn(uin));
  }
  return KeepResult(&tStrangerInfoResult, std::move(info));
}

extern "C" int32_t ZPL_CALL ApiAddLogLine(const char* source, const char* content) {
  HostCall call;
  if (!call.engine()) return 0;
  call.engine()->log.AddLogLine(CopyIn(source), CopyIn(content));
  return 1;
}

extern "C" const char* ZPL_CALL ApiAnswerFriendRequest(int32_t action, const char* account,
                                                       const char* remark, int32_t category,
                                                       const char* reason) {
  HostCall call;
  std::string answer;
  // Only actions 1 to 3 reach the client; any other value answers an empty string without sending
  // anything.
  if (call.engine() && action >= 1 && action <= 3) {
    answer = call.engine()->client.ReplyFriendRequestText(action, CopyIn(account), CopyIn(remark), category,
                                                          CopyIn(reason));
  }
  return KeepResult(&tFriendAnswerResult, std::move(answer));
}

// Indexed by the function's number.
const intptr_t kHostFunctions[] = {
    reinterpret_cast<intptr_t>(&ApiSendMessage),
    reinterpret_cast<intptr_t>(&ApiGetNumber),
    reinterpret_cast<intptr_t>(&ApiGetStrangerInfo),
    reinterpret_cast<intptr_t>(&ApiAddLogLine),
    reinterpret_cast<intptr_t>(&ApiAnswerFriendRequest),
};
// Ties the table's length to the highest function number, so adding a function without its address
// fails to build.
static_assert(sizeof(kHostFunctions) / sizeof(kHostFunctions[0]) == ZplApiAnswerFriendRequest + 1,
              "one address per host function number");

}  // namespace

void BindPluginHost(RobotEngine* engine) { gBinding.Bind(engine); }

// The range check runs before indexing, so any number outside 0 to the highest function number,
// negative ones included, returns 0 rather than reading past the table.
extern "C" intptr_t ZPL_CALL GetHostFunction(int32_t n) {
  if (n < 0 || n > ZplApiAnswerFriendRequest) return 0;
  return kHostFunctions[n];
}

// Read by PluginList before it frees any released DLL.
int HostCallsInProgress() { return gHostCallsInProgress.load(); }

// PluginList::EnterCall and LeaveCall call these in pairs on the thread running the routine, so
// the depth returns to zero once the outermost routine returns.
void EnterCountedPluginRoutine() { ++tCountedRoutineDepth; }
void LeaveCountedPluginRoutine() { --tCountedRoutineDepth; }
