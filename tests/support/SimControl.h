// Talks to the simulator's control API (/__sim/...) from a test. The simulator's address
// comes from ZUVO_SIM_URL, which tools/with-sim sets.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "webqq/transport/ServiceAddresses.h"

// "" when the test runs without a simulator.
std::string SimBaseUrl();

// POST a JSON body (UTF-8) to a control call; the answer's body, "" on failure.
std::string SimPost(const std::string& path, const std::string& jsonBody);
// GET a control call and parse its JSON answer; a null value on failure.
nlohmann::json SimGet(const std::string& path);

// A fresh simulator with the account 10001 (password "pw", nick "Tester", no signature) whose
// polls are answered after a second when nothing happens.
void SimResetWithTesterAccount();

// Every server role of the client at the simulator.
ServiceAddresses SimServiceAddresses();

// A GBK text as a JSON string literal in UTF-8, for control calls.
std::string SimJsonText(const std::string& gbk);

// Makes the simulator serve `bytes` as the update package, `rate` bytes a second (0: at once).
bool SimServePackage(const std::string& bytes, int rate = 0);
// The same for a file of any size: the simulator reads it itself (a Windows test program's
// "Z:" path is the simulator's own path).
bool SimServePackageFile(const std::string& path);
