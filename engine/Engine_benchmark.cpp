// Reply choice over large thesauri (from the index, after a change, by the full scan), and the
// message view with a million rows.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstring>

#include "engine/FakeRobotClient.h"
#include "engine/MessageLog.h"
#include "engine/Thesaurus.h"
#include "zuvo/platform/File.h"
#include "zuvo/platform/Process.h"

namespace {

// Ten files, 200,000 entries, about 10 MB: keywords unique, one reply in four with templates.
std::string MakeThesaurusRun() {
  std::string run = RunDirectory() + "\\engine_benchmark_run";
  CreateFolderTree(run + "\\Thesaurus");
  for (int file = 0; file < 10; ++file) {
    std::string text;
    for (int entry = 0; entry < 20000; ++entry) {
      int id = file * 20000 + entry;
      text += "#关键词" + std::to_string(id) + "\r\n";
      text += (entry % 4 == 0) ? "你好[QName]，这是第" : "这是词库里的第";
      text += std::to_string(id) + "条回复，欢迎再来聊天\r\n";
    }
    ReplaceWholeFile(run + "\\Thesaurus\\词库" + std::to_string(file) + ".zc", text);
  }
  return run;
}

std::vector<std::string> ThesaurusNames() {
  std::vector<std::string> names;
  for (int file = 0; file < 10; ++file) names.push_back("词库" + std::to_string(file));
  return names;
}

const std::string& ThesaurusRun() {
  static const std::string run = MakeThesaurusRun();
  return run;
}

// The robot's side of a reply: the thesauri in use, a sender with a nickname, the index.
struct ReplySetup {
  FakeRobotClient client;
  ActiveThesauri active;
  TemplateSources templates{"小助手", &client};
  ThesaurusCache cache;

  ReplySetup() {
    client.nicknames["u1"] = "小明";
    active.Set(ThesaurusNames());
  }
  std::string Reply(std::string_view message) {
    return ChooseThesaurusReply(ThesaurusRun(), active, &cache, templates, message, "u1", "u1");
  }
  void SetCounters(benchmark::State& state) {
    int64_t bytes = 0;
    for (const std::string& name : ThesaurusNames()) bytes += FileSize(ThesaurusFilePath(ThesaurusRun(), name));
    state.counters["thesaurus_MB"] = double(bytes) / 1e6;
    state.counters["index_MB"] = double(ThesaurusIndexBytes(*cache.Current(ThesaurusRun(), ThesaurusNames()))) / 1e6;
  }
};

// A message answered from the index, nothing changed since the last one.
void BM_ChooseThesaurusReply(benchmark::State& state) {
  ReplySetup setup;
  setup.Reply("关键词123456");
  for (auto _ : state) benchmark::DoNotOptimize(setup.Reply("关键词123456"));
  setup.SetCounters(state);
}
BENCHMARK(BM_ChooseThesaurusReply)->Unit(benchmark::kMillisecond);

// The first message after a thesaurus was saved again: that file is read again and the
// index of all of them built anew.
void BM_ChooseThesaurusReplyAfterChange(benchmark::State& state) {
  ReplySetup setup;
  const std::string path = ThesaurusFilePath(ThesaurusRun(), ThesaurusNames()[3]);
  std::string content;
  ReadWholeFile(path, &content);
  for (auto _ : state) {
    state.PauseTiming();
    ReplaceWholeFile(path, content);  // a new file with the same bytes, as the editor saves it
    state.ResumeTiming();
    benchmark::DoNotOptimize(setup.Reply("关键词123456"));
  }
  setup.SetCounters(state);
}
BENCHMARK(BM_ChooseThesaurusReplyAfterChange)->Unit(benchmark::kMillisecond);

// A message with "#", which filling could turn into a new entry: the whole text is filled and
// scanned, as every message was before the index.
void BM_ChooseThesaurusReplyByScan(benchmark::State& state) {
  ReplySetup setup;
  for (auto _ : state) benchmark::DoNotOptimize(setup.Reply("#关键词123456"));
  setup.SetCounters(state);
}
BENCHMARK(BM_ChooseThesaurusReplyByScan)->Unit(benchmark::kMillisecond);

// The baseline the reply choice is measured against: one byte search through the same
// thesauri, already in memory, for a byte they do not hold.
void BM_ScanThesaurusBytes(benchmark::State& state) {
  const std::string text = CombineThesaurusTexts(ThesaurusRun(), ThesaurusNames());
  for (auto _ : state) {
    const void* nul = std::memchr(text.data(), '\0', text.size());
    benchmark::DoNotOptimize(nul);
  }
  state.counters["thesaurus_MB"] = double(text.size()) / 1e6;
}
BENCHMARK(BM_ScanThesaurusBytes)->Unit(benchmark::kMillisecond);

void BM_MessageLogMillionRows(benchmark::State& state) {
  for (auto _ : state) {
    size_t before = mallinfo2().uordblks;
    auto* log = new MessageLog;
    for (int i = 0; i < 1000000; ++i) log->AddLogLine("消息", "短内容");  // within the string's own buffer
    size_t after = mallinfo2().uordblks;
    state.counters["bytes_per_row"] = double(after - before) / 1e6;
    delete log;
  }
}
BENCHMARK(BM_MessageLogMillionRows)->Unit(benchmark::kMillisecond)->Iterations(1);

MessageLog gSharedLog;

void BM_AddLogLineFromThreads(benchmark::State& state) {
  std::string content = "接收至群：50001：成员：10002：内容：大家好";
  for (auto _ : state) gSharedLog.AddLogLine("消息", content);
  if (state.thread_index() == 0) state.counters["rows"] = double(gSharedLog.RowCount());
}
BENCHMARK(BM_AddLogLineFromThreads)->Threads(1)->Threads(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
