#pragma once
// The tests of the CRT test menu, and the screen routines that they share.

void ScreenReport();      // four lines of the facility's state, at the cursor, on ConsoleOut
void FullScreenWindow();  // the window back to the whole screen
void ScreenTest();
void WindowTest();
void ScrollTest();
void AsciiTable();
void CursorTest();
void SoundTest();
