#pragma once
// Threads that produce sound run with every signal blocked, so that Ctrl-C, resizes and
// terminations always reach the program's own thread and its handlers.
#include <functional>

namespace crt::speaker {

// Starts body on a detached thread that runs until the process ends. False when the system
// has no thread to spare; the caller then stays silent.
bool StartAudioThread(std::function<void()> body);

}  // namespace crt::speaker
