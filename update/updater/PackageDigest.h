// The SHA-256 digest of an update package, which an update offer may name so that the updater
// installs only the package the server meant.
#pragma once

#include <string>
#include <string_view>

// The digest of `bytes` as 64 lower-case hex digits.
std::string Sha256Hex(std::string_view bytes);

// The digest of the file at `path` as Sha256Hex gives it; empty when it cannot be read.
std::string FileSha256Hex(const std::string& path);
