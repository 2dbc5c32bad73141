#pragma once
// The platform's start-up, before the program's own.

// Sets up the run-time library, gives it its hooks from both facilities and sets up the
// text-screen facility on the terminal.
void StartPlatform();
