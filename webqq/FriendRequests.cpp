// Answers to friend requests: accept and add, accept, refuse.
#include "webqq/MessageText.h"
#include "webqq/RequestForm.h"
#include "webqq/WebQQClient.h"

std::string WebQQClient::ReplyFriendRequest(int32_t action, const std::string& account, const std::string& remark,
                                            int32_t category, const std::string& reason) {
  const std::string vfwebqq = CurrentSession()->tokens.vfwebqq;
  // The remark and the reason are JSON strings inside the form value: escaped and URL-encoded.
  switch (action) {
    case 1:
      return ApiCall("/api/allow_and_add2", RForm()
                                                .Value("account", account)
                                                .Value("gid", std::to_string(category))
                                                .Text("mname", FormJsonText(remark))
                                                .Text("vfwebqq", vfwebqq)
                                                .Body());
    case 2:
      return ApiCall("/api/allow_added_request2", RForm().Value("account", account).Text("vfwebqq", vfwebqq).Body());
    case 3:
      return ApiCall("/api/deny_added_request2",
                     RForm().Value("account", account).Text("msg", FormJsonText(reason)).Text("vfwebqq", vfwebqq).Body());
    default:
      return "";
  }
}
