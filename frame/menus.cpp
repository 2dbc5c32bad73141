/*
 * Draws the menus on the console device and calls the test that belongs to the key read. The main
 * menu is written out in code, while both test menus are tables that one loop, RunTestMenu, draws
 * and searches. A test returns into that loop, which draws its menu again; leaving the loop
 * returns to the main menu, which still holds '1' or '2' as its key and so goes on.
 */
#include "frame/menus.h"

#include <span>
#include <string_view>

#include "crt_tests/crt_tests.h"
#include "dos_tests/dos_tests.h"
#include "frame/core/key_echo.h"
#include "frame/core/program.h"
#include "frame/toolchain_name.h"
#include "platform/crt/crt.h"
#include "platform/runtime/checks.h"
#include "platform/runtime/write.h"

using namespace crt;
using rt::Write;
using rt::WriteLn;

namespace {

struct MenuItem {
  char key;
  std::string_view text;
  void (*action)();  // nullptr: the item that leaves the menu
};

struct TestMenu {
  std::string_view header;
  std::span<const MenuItem> items;
  bool clearAfterKey;  // every key clears the window, so each test starts on a clear screen
};

constexpr MenuItem kCrtItems[] = {
    {'0', " 0: return", nullptr},
    {'1', " 1: screen test", ScreenTest},
    {'2', " 2: window test", WindowTest},
    {'3', " 3: scroll test", ScrollTest},
    {'4', " 4: ascii characters", AsciiTable},
    {'8', " 8: cursor test", CursorTest},
    {'9', " 9: sound test", SoundTest},
};

constexpr MenuItem kDosItems[] = {
    {'0', " 0: return", nullptr},
    {'1', " 1: info test", InfoTest},
    {'2', " 2: environment test", EnvironmentTest},
    {'3', " 3: file name test", FileNameTest},
    {'4', " 4: file find test", FileFindTest},
    {'5', " 5: execution test", ExecutionTest},
    {'6', " 6: interrupt test", InterruptTest},
};

constexpr TestMenu kCrtTestMenu = {"--- CRT-Test ---", kCrtItems, false};
constexpr TestMenu kDosTestMenu = {"--- DOS-Test ---", kDosItems, true};

bool LeavesMenu(char key) { return key == '0' || key == kEsc; }

void RunTestMenu(const TestMenu& menu) {
  char key;
  ClearWindow();
  do {
    SetTextColor(14);
    SetTextBackground(5);
    MoveCursor(1, 1);
    ClearToLineEnd();
    MoveCursor(30, 1);
    WriteLn(ConsoleOut, menu.header);
    // On 25 lines this is row 15: seven items fill rows 15 to 21 and the prompt row 22, so the
    // menu does not scroll the screen.
    const std::uint8_t row = rt::ToByte(rt::Sub16(screenHeight, 10));
    MoveCursor(1, row);
    NormVideo();
    for (const MenuItem& item : menu.items) {
      WriteLn(ConsoleOut, item.text);
    }
    Write(ConsoleOut, " select... ");
    key = ReadKeyEcho();
    // Clearing has to come before the test runs, or it would wipe the test's output.
    if (menu.clearAfterKey) ClearWindow();
    for (const MenuItem& item : menu.items) {
      // A key without an entry runs nothing and the menu is drawn again.
      if (item.key == key && item.action != nullptr) item.action();
    }
  } while (!LeavesMenu(key));
}

}  // namespace

void MainMenu() {
  const rt::String toolchain = kToolchainName;
  char key;
  do {
    // Cleared before the background changes, so that colour 5 is for the header row. A test menu
    // is left right after its NormVideo, with no test run in between, so no test's colours remain
    // here.
    ClearWindow();
    SetTextBackground(5);
    ClearToLineEnd();
    MoveCursor(10, 1);
    WriteLn(ConsoleOut, "--- Kalvinor: 01/99 --- created with ", toolchain, " ---");
    NormVideo();
    // These line ends put the items on rows 4, 6 and 8 and the prompt on row 10. The start-up
    // benchmark waits for exactly rows 1, 8 and 10, so moving them means changing its check too.
    WriteLn(ConsoleOut);
    WriteLn(ConsoleOut, kCrLf, " 0: quit");
    WriteLn(ConsoleOut, kCrLf, " 1: test CRT unit");
    WriteLn(ConsoleOut, kCrLf, " 2: test DOS unit");
    Write(ConsoleOut, kCrLf, " select... ");
    key = ReadKeyEcho();
    if (key == '1') CrtTestMenu();
    if (key == '2') DosTestMenu();
  } while (!LeavesMenu(key));
}

void CrtTestMenu() { RunTestMenu(kCrtTestMenu); }

void DosTestMenu() { RunTestMenu(kDosTestMenu); }
