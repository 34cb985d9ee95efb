// Decoding a reply of 300 or 3,000 friends with 30 categories, marknames and VIP data: the
// indexed decoder beside the straightforward one that searches the reply again for every
// friend. The small reply keeps the rescanning one brief enough to run beside every test run.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "webqq/ContactListsReference.h"

namespace {

// The fixed seed gives the same reply on every run. Uins fall in 1000000000..2999999999, each
// friend gets one of 30 categories, every third friend (i % 3 == 0) gets a markname, and every
// fifth is VIP.
std::string FriendReply(int count) {
  std::mt19937 random(7);
  std::string friends, marks, vips, infos, categories;
  for (int i = 0; i < count; ++i) {
    std::string uin = std::to_string(1000000000u + random() % 2000000000u);
    // The friends, marknames, VIP info and nick info go in separate arrays, as in the service's
    // reply, so the decoder must link them by uin.
    friends += std::string(i ? "," : "") + R"({"flag":4,"uin":)" + uin + R"(,"categories":)" + std::to_string(random() % 30) + "}";
    if (i % 3 == 0) marks += std::string(marks.empty() ? "" : ",") + R"({"uin":)" + uin + R"(,"markname":"备注)" + std::to_string(i) + R"(","type":0})";
    // The bool from i % 5 == 0 prints as "1" or "0".
    vips += std::string(i ? "," : "") + R"({"vip_level":1,"u":)" + uin + R"(,"is_vip":)" + std::to_string(i % 5 == 0) + "}";
    infos += std::string(i ? "," : "") + R"({"face":0,"flag":1,"nick":"好友昵称)" + std::to_string(i) + R"(","uin":)" + uin + "}";
  }
  // Sort runs opposite to index (index 0 has sort 30), so the decoder's stable sort reverses the
  // category order.
  for (int c = 0; c < 30; ++c)
    categories += std::string(c ? "," : "") + R"({"index":)" + std::to_string(c) + R"(,"sort":)" + std::to_string(30 - c) + R"(,"name":"分组)" + std::to_string(c) + "\"}";
  return R"({"retcode":0,"result":{"friends":[)" + friends + R"(],"marknames":[)" + marks + R"(],"categories":[)" + categories +
         R"(],"vipinfo":[)" + vips + R"(],"info":[)" + infos + "]}}";
}

// Hands the id back unchanged, so no network lookup runs while timing.
std::string NoLookup(int, const std::string& id) { return id; }

void BM_DecodeFriendsIndexed(benchmark::State& state) {
  std::string reply = FriendReply(int(state.range(0)));
  std::vector<FriendEntry> friends;
  std::vector<FriendCategory> categories;
  // The vectors are reused across iterations; the decoder clears them at the start of each call.
  for (auto _ : state) DecodeFriendList(reply, NoLookup, &friends, &categories);
  // Reports the friend count from the last iteration, so both decoders can be checked for the same
  // result.
  state.counters["friends"] = double(friends.size());
}
BENCHMARK(BM_DecodeFriendsIndexed)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

void BM_DecodeFriendsRescanning(benchmark::State& state) {
  std::string reply = FriendReply(int(state.range(0)));
  std::vector<FriendEntry> friends;
  std::vector<FriendCategory> categories;
  for (auto _ : state) ReferenceDecodeFriendList(reply, NoLookup, &friends, &categories);
  state.counters["friends"] = double(friends.size());
}
// Three iterations bound the running time of the rescanning decoder, which searches the reply once
// per friend.
BENCHMARK(BM_DecodeFriendsRescanning)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
