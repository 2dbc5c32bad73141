#pragma once
// Threads that produce sound run with every signal blocked, so that Ctrl-C, resizes and
// terminations always reach the program's own thread and its handlers.
#include <functional>

namespace crt::speaker {

// Starts body on a detached thread that runs until the process ends. False when the system
// has no thread to spare; the caller then stays silent.
bool StartAudioThread(std::function<void()> body);

// Asks for the calling thread to be scheduled ahead of ordinary work, as sound servers run
// their own threads, where the user may have that (root, or a real-time limit such as the
// audio group's): a thread that keeps a short buffer full must not wait behind
// a busy machine. Threads it then starts inherit the policy. Elsewhere nothing changes.
void RequestRealtime();

}  // namespace crt::speaker
