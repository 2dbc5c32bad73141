#include "tests/speaker/pipewire_config.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace speaker_test {

namespace {

// The graph: the modules of Debian's own configuration that a client and the session manager
// need, and no device. The null sink drives the graph by its own timer at the desktop's default
// quantum limits.
constexpr std::string_view kGraph = R"(context.properties = {
    core.daemon = true
    core.name = pipewire-0
    default.clock.rate = 48000
    default.clock.allowed-rates = [ 48000 ]
}
context.spa-libs = {
    audio.convert.* = audioconvert/libspa-audioconvert
    support.*       = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-rt args = { nice.level = -11 } flags = [ ifexists nofail ] }
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-spa-node-factory }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-access }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-link-factory }
    { name = libpipewire-module-session-manager }
]
context.objects = [
    { factory = spa-node-factory
        args = { factory.name = support.node.driver node.name = Dummy-Driver
                 node.group = pipewire.dummy priority.driver = 20000 } }
    { factory = adapter
        args = {
            factory.name = support.null-audio-sink
            node.name = rec
            node.description = rec
            media.class = Audio/Sink
            audio.position = [ MONO ]
            audio.rate = 48000
            object.linger = true
            priority.session = 2000
            priority.driver = 2000
            monitor.channel-volumes = true
        } }
]
)";

// A graph that keeps to its default cycle (1024 samples) at least has this line of properties
// after that one.
constexpr std::string_view kAllowedRates = "    default.clock.allowed-rates = [ 48000 ]\n";
constexpr std::string_view kLeastQuantum = "    default.clock.min-quantum = 1024\n";

// The protocol's server, as Debian configures it but for its socket (and without the longer
// quantum that it takes in a virtual machine: the tests stand for a desktop).
constexpr std::string_view kProtocolHead = R"(context.spa-libs = {
    audio.convert.* = audioconvert/libspa-audioconvert
    support.*       = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-rt args = { nice.level = -11 } flags = [ ifexists nofail ] }
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-protocol-pulse args = { server.address = [ "unix:)";
constexpr std::string_view kProtocolTail = R"(" ] } }
]
)";

// The session manager: Debian's components but the Bluetooth one.
constexpr std::string_view kSessionManager = R"(context.properties = {
  log.level = 2
  wireplumber.script-engine = lua-scripting
}
context.spa-libs = {
  audio.convert.* = audioconvert/libspa-audioconvert
  support.*       = support/libspa-support
}
context.modules = [
  { name = libpipewire-module-rt args = { nice.level = -11 } flags = [ ifexists nofail ] }
  { name = libpipewire-module-protocol-native }
  { name = libpipewire-module-client-node }
  { name = libpipewire-module-client-device }
  { name = libpipewire-module-adapter }
  { name = libpipewire-module-metadata }
  { name = libpipewire-module-session-manager }
]
wireplumber.components = [
  { name = libwireplumber-module-lua-scripting, type = module }
  { name = main.lua, type = config/lua }
  { name = policy.lua, type = config/lua }
]
)";

// In place of the system's file of the same name: what it enables but the device monitors (ALSA,
// V4L2, libcamera) and the suspension of idle nodes.
constexpr std::string_view kSessionScripts = R"(load_module("metadata")
default_access.enable()
device_defaults.enable()
stream_defaults.enable()
load_script("intended-roles.lua")
)";

void Write(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path);
  file << text;
  if (!file.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

void WritePipeWireConfig(const std::string& configHome, const std::string& socketPath, bool defaultCycleAtLeast) {
  const std::filesystem::path home(configHome);
  std::string graph(kGraph);
  if (defaultCycleAtLeast) graph.insert(graph.find(kAllowedRates) + kAllowedRates.size(), kLeastQuantum);
  Write(home / "pipewire/pipewire.conf", graph);
  Write(home / "pipewire/pipewire-pulse.conf", std::string(kProtocolHead).append(socketPath).append(kProtocolTail));
  Write(home / "wireplumber/wireplumber.conf", kSessionManager);
  Write(home / "wireplumber/main.lua.d/90-enable-all.lua", kSessionScripts);
}

}  // namespace speaker_test
