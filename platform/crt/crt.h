#pragma once
// The text-screen facility: a PC text screen with a window, colours and a cursor, its keyboard,
// its speaker and its pauses. Positions are 1-based and relative to the window unless said.
#include <cstdint>

#include "platform/host/host_environment.h"
#include "platform/runtime/text_channel.h"

namespace crt {

// Bits 0-3 foreground, 4-6 background, 7 blink. Used by all output and clearing.
extern std::uint8_t textAttr;
// The attribute under the cursor at start-up, blink cleared: light grey on black (7).
extern std::uint8_t normAttr;
// The window's corners, 0-based: low byte column, high byte row.
extern std::uint16_t windowMin;
extern std::uint16_t windowMax;
// Video mode: 3 on a colour screen, 7 without colours, plus 256 above 25 rows.
extern std::uint16_t lastMode;
extern bool checkBreak;  // Ctrl-Break ends the program with exit code 255
extern bool checkEOF;
extern bool directVideo;
extern bool checkSnow;

// Sets the facility up: the screen from the console (or the screen setting), the emulated BIOS
// data area's size fields, the window as the whole screen, textAttr = normAttr, and StdIn and
// StdOut bound to the keyboard reader and the screen writer and opened. The run-time library has
// the facility's hooks already (crt_platform.h). Its settings, TERM and the sound server's
// variables come from `environment`, as the platform read it at start. Without a controlling
// terminal, or with a setting that it cannot read, it stops the program with a one-line message
// and exit code 1.
void InitCrt(const host::HostEnvironment& environment);

// Binds a channel to the facility's keyboard reader (for reading) and screen writer (for writing).
void BindToScreen(rt::TextChannel& channel);

void ClearWindow();                               // the window blank in textAttr; cursor to 1,1
void ClearToLineEnd();                            // blank in textAttr from the cursor to the window's right edge
void MoveCursor(std::uint8_t x, std::uint8_t y);  // ignored outside the window (0 included)
std::uint8_t CursorColumn();
std::uint8_t CursorRow();
// Screen positions; ignored unless 1 <= x1 <= x2 <= columns and 1 <= y1 <= y2 <= rows.
// The cursor goes to the new window's 1,1.
void SetWindow(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2);
void SetTextColor(std::uint8_t color);       // bits 4-7 set: (color AND 15) + 128
void SetTextBackground(std::uint8_t color);  // only the low three bits count
void LowVideo();
void HighVideo();
void NormVideo();
void DeleteLine();  // the lines below the cursor's move up; the bottom line blank
void InsertLine();  // the cursor's line and those below move down; the cursor's line blank

void Pause(std::uint16_t milliseconds);  // brings the terminal up to date, then waits
void StartTone(std::uint16_t hz);        // square wave at 1193181 / (1193181 div hz); hz <= 18 ignored
void StopTone();

// Waits for a key and returns its character; a key without one gives 0, and its scan code at the
// next call, at once.
char ReadKeyChar();

}  // namespace crt
