// One GET of the update endpoint over WinINet.
#pragma once

#include <string>

// The body of the answer to a GET of `address` (GBK), when the server answered 200 with a
// body of a size a three-line reply can have; "" on any failure. Blocks for the whole
// exchange, at most half a minute per step.
std::string FetchUpdateReply(const std::string& address);
