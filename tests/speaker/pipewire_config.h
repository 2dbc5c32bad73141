#pragma once
// The configuration of a private PipeWire: a graph with a null sink "rec" at 48 kHz mono and no
// device of the machine's, a session manager that links streams to it and watches no devices,
// and the PulseAudio protocol on a socket of the test's own.
#include <string>

namespace speaker_test {

// Writes the files under configHome, which the server's programs get as XDG_CONFIG_HOME; their
// own files there take the place of the system's. defaultCycleAtLeast: the graph never runs a
// cycle shorter than its default of 1024 samples, whatever a client asks for.
void WritePipeWireConfig(const std::string& configHome, const std::string& socketPath, bool defaultCycleAtLeast);

}  // namespace speaker_test
