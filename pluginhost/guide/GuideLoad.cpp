// Loads each plug-in file named on the command line as the robot does when it lists one and
// prints, per file, its export names and the first line of its information text ("not
// loaded" when the host could not use it). The guide's test runs it on the guide's build.
#include <cstdio>
#include <string>

#include "pluginhost/PeExports.h"
#include "pluginhost/PluginManager.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    PluginList list;
    std::string exports = ReadExportNames(argv[i]);
    for (size_t pos; (pos = exports.find("\r\n")) != std::string::npos;) exports.replace(pos, 2, ",");
    std::printf("exports: %s\n", exports.c_str());
    const int32_t id = LoadPlugin(list, argv[i], false);
    const std::string info = id ? BuildPluginInfoText(list, id) : std::string("not loaded");
    std::printf("info: %s\n", info.substr(0, info.find("\r\n")).c_str());
  }
  return 0;
}
