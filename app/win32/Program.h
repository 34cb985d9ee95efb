// The windowed robot from start to end: the program-wide state, the start-up checks, the
// working folders, the login window and the message loop.
#pragma once
#include <string>

#include "app/AccountStore.h"
#include "webqq/WebQQClient.h"

// Created once at start, before the first window; the windows share it by reference.
struct ProgramState {
  explicit ProgramState(const std::string& runDirectory);
  AccountStore store;
  WebQQClient client;
};

// Set to any value, this environment variable makes the start-up probe report the HTTP
// client missing (tests of the warning only; nothing else reads it).
extern const char kNoHttpClientVariable[];

// Window thread, once. Returns the exit code: 0 on every path.
int RunRobotProgram();
