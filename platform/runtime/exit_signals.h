#pragma once
// The ways out that a signal takes. A crash restores the terminal in its handler and ends at once;
// every other fatal signal only asks for the end, which the program then runs at its next wait,
// outside any handler, so that the channels are written out as at a normal end.
namespace rt::detail {

// Makes the hook the one that RestoreOnce runs. Async-signal-safe.
void ArmRestore(void (*restore)());
// Runs the restore hook unless some way out has run it already. Async-signal-safe.
void RestoreOnce();
// Ctrl-C ends with 255; the other signals end by the same signal, with its default action, so
// that the parent sees what ended the program. Async-signal-safe.
[[noreturn]] void EndBySignal(int number);
// The signal whose end was asked for, or 0.
int RequestedEnd();
// Takes over every catchable fatal signal; a broken pipe and a file grown past its limit make the
// write fail instead of ending the program.
void InstallExitSignals();

}  // namespace rt::detail
