#pragma once
// The screen and the keyboard lent to a child program that runs on a terminal of its own.
#include <string>

namespace crt {

// While it lives, the child has the keyboard: the keys that would signal this program (Ctrl-C,
// Ctrl-Z, Ctrl-\) arrive as bytes, to be passed on to the child, and the keyboard is as the
// terminal sends it. Lending writes out every channel first and brings the terminal up to date,
// so that what this program wrote comes before anything of the child's; the end takes the keys
// back and brings the terminal up to date again.
class ScreenLoan {
 public:
  ScreenLoan();
  ~ScreenLoan();
  ScreenLoan(const ScreenLoan&) = delete;
  ScreenLoan& operator=(const ScreenLoan&) = delete;

  // The terminal's descriptor, from which the child's keys are read.
  int KeyboardFd() const;
  // The keys typed ahead and not yet read, as the terminal sent them; the queue is left empty.
  std::string TakeTypedAhead();
  // Brings the terminal up to date with the screen: after a piece of the child's output, which it
  // may wait for a key under.
  void Update();
};

}  // namespace crt
