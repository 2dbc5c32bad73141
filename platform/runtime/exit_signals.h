#pragma once
// The ways out that a signal takes: each restores the terminal first.
namespace rt::detail {

// Runs the restore hook unless some way out has run it already. Async-signal-safe.
void RestoreOnce();
// Ctrl-C ends with 255; termination and crash signals end by the same signal, with its default
// action, so that the parent sees what ended the program.
void InstallExitSignals();

}  // namespace rt::detail
