// A program for testing the harness: it runs its arguments as commands, in order, drawing known
// pictures in known colours and answering known requests.
//
//   truecolor | ansi16 | 256   the sample picture in 24-bit, 16-colour or 256-colour escapes
//   glyphs | styles | title    code page 437 glyphs; bold, blink, reverse; a title ended by BEL
//   bell N | cursor COL ROW | hide-cursor
//   key                        raw mode, "key? ", one key's bytes in hex, modes put back
//   raw                        raw mode, left so
//   stdout TEXT | stderr TEXT | tty TEXT   TEXT as it is to that handle or to /dev/tty
//   copy-stdin                 standard input to standard output
//   size | wait-resize | env NAME | pwd   (answers on /dev/tty)
//   wait | exit N
// A command that needs /dev/tty ends the program with exit code 4 when there is none.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

struct Rgb {
  int red, green, blue;
};

// The VGA text palette by PC colour number.
// clang-format off
constexpr std::array<Rgb, 16> kVga = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};
// clang-format on
// PC colour bits blue, green, red to ANSI's red, green, blue.
constexpr std::array<int, 8> kAnsiFromPc = {0, 4, 2, 6, 1, 5, 3, 7};

enum class Depth { kTrueColour, kAnsi16, kXterm256 };

void Put(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n <= 0) std::exit(3);
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

void Out(std::string_view text) { Put(STDOUT_FILENO, text); }

int Tty() {
  static const int fd = open("/dev/tty", O_RDWR);
  if (fd < 0) std::exit(4);
  return fd;
}

// The nearest level of xterm's colour cube for the VGA levels 00, 55, AA and FF.
int CubeLevel(int value) { return value == 0 ? 0 : value == 0x55 ? 1 : value == 0xAA ? 3 : 5; }

std::string Sgr(Depth depth, int pc, bool background) {
  const Rgb& c = kVga[static_cast<std::size_t>(pc)];
  switch (depth) {
    case Depth::kTrueColour:
      return "\x1b[" + std::string(background ? "48" : "38") + ";2;" + std::to_string(c.red) + ";" +
             std::to_string(c.green) + ";" + std::to_string(c.blue) + "m";
    case Depth::kXterm256:
      return "\x1b[" + std::string(background ? "48" : "38") + ";5;" +
             std::to_string(16 + 36 * CubeLevel(c.red) + 6 * CubeLevel(c.green) + CubeLevel(c.blue)) + "m";
    case Depth::kAnsi16: {
      const int base = (background ? 40 : 30) + (pc >= 8 ? 60 : 0);
      return "\x1b[" + std::to_string(base + kAnsiFromPc[static_cast<std::size_t>(pc & 7)]) + "m";
    }
  }
  return "";
}

std::string Colours(Depth depth, int fg, int bg) { return Sgr(depth, fg, false) + Sgr(depth, bg, true); }

std::string MoveTo(int column, int row) { return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H"; }

// A box in yellow on blue from column 3, row 2, with "Hi" in white on red inside; then on row 6
// the letters a to p in PC colours 0 to 15, each on background (colour + 1) mod 8.
void Paint(Depth depth) {
  const std::string frame = Colours(depth, 14, 1);
  Out(MoveTo(3, 2) + frame + "┌──┐");
  Out(MoveTo(3, 3) + frame + "│" + Colours(depth, 15, 4) + "Hi" + frame + "│");
  Out(MoveTo(3, 4) + frame + "└──┘");
  Out(MoveTo(1, 6));
  for (int pc = 0; pc < 16; ++pc) Out(Colours(depth, pc, (pc + 1) % 8) + std::string(1, static_cast<char>('a' + pc)));
  Out("\x1b[0m" + MoveTo(1, 8));
}

void Glyphs() { Out(MoveTo(1, 1) + "☺☻♥⌂ÇüéΣ°·■\u00a0€ ─│┌┐└┘░▒▓█"); }

void Styles() { Out("\x1b[1mB\x1b[0m\x1b[5mK\x1b[0m\x1b[7mR\x1b[0mD\x1b[38;2;1;2;3mX\x1b[0m"); }

volatile sig_atomic_t resized = 0;
void OnResize(int) { resized = 1; }

void WaitResize() {
  sigset_t winch;
  sigemptyset(&winch);
  sigaddset(&winch, SIGWINCH);
  sigset_t old;
  sigprocmask(SIG_BLOCK, &winch, &old);
  signal(SIGWINCH, OnResize);
  Put(Tty(), "waiting\r\n");
  while (!resized) sigsuspend(&old);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void Size() {
  winsize size{};
  ioctl(Tty(), TIOCGWINSZ, &size);
  Put(Tty(), "size " + std::to_string(size.ws_col) + "x" + std::to_string(size.ws_row) + "\r\n");
}

void RawMode() {
  termios modes{};
  tcgetattr(Tty(), &modes);
  cfmakeraw(&modes);
  tcsetattr(Tty(), TCSANOW, &modes);
}

// One key: its first byte, then whatever follows within a moment (the rest of a sequence).
void Key() {
  termios saved{};
  tcgetattr(Tty(), &saved);
  RawMode();
  Put(Tty(), "key? ");
  std::string hex;
  unsigned char byte = 0;
  pollfd more{Tty(), POLLIN, 0};
  bool first = true;
  while ((first || poll(&more, 1, 100) > 0) && read(Tty(), &byte, 1) == 1) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%s%02X", first ? "" : " ", byte);
    hex += digits;
    first = false;
  }
  tcsetattr(Tty(), TCSANOW, &saved);
  Put(Tty(), hex + "\r\n");
}

void CopyStdin() {
  char buffer[4096];
  ssize_t n;
  while ((n = read(STDIN_FILENO, buffer, sizeof buffer)) > 0)
    Out(std::string_view(buffer, static_cast<std::size_t>(n)));
}

void Env(const char* name) {
  const char* value = std::getenv(name);
  std::string line = name;
  line += value != nullptr ? std::string("=").append(value) : " unset";
  Put(Tty(), line + "\r\n");
}

void Pwd() {
  char path[4096];
  Put(Tty(), std::string(getcwd(path, sizeof path) ? path : "?") + "\r\n");
}

// The command line, one word at a time.
class Words {
 public:
  Words(int argc, char** argv) : argc_(argc), argv_(argv) {}
  bool More() const { return next_ < argc_; }
  const char* Next() {
    if (!More()) {
      std::fprintf(stderr, "%s needs an argument\n", argv_[next_ - 1]);
      std::exit(2);
    }
    return argv_[next_++];
  }
  int NextNumber() { return std::atoi(Next()); }

 private:
  int argc_;
  char** argv_;
  int next_ = 1;
};

struct Command {
  std::string_view name;
  void (*run)(Words& words);
};

constexpr std::array<Command, 20> kCommands = {{
    {"truecolor", [](Words&) { Paint(Depth::kTrueColour); }},
    {"ansi16", [](Words&) { Paint(Depth::kAnsi16); }},
    {"256", [](Words&) { Paint(Depth::kXterm256); }},
    {"glyphs", [](Words&) { Glyphs(); }},
    {"styles", [](Words&) { Styles(); }},
    {"title", [](Words&) { Out("\x1b]0;fixture\x07"); }},
    {"bell", [](Words& w) { Out(std::string(static_cast<std::size_t>(w.NextNumber()), '\a')); }},
    {"cursor",
     [](Words& w) {
       const int column = w.NextNumber();
       Out(MoveTo(column, w.NextNumber()));
     }},
    {"hide-cursor", [](Words&) { Out("\x1b[?25l"); }},
    {"key", [](Words&) { Key(); }},
    {"raw", [](Words&) { RawMode(); }},
    {"stdout", [](Words& w) { Out(w.Next()); }},
    {"stderr", [](Words& w) { Put(STDERR_FILENO, w.Next()); }},
    {"tty", [](Words& w) { Put(Tty(), w.Next()); }},
    {"copy-stdin", [](Words&) { CopyStdin(); }},
    {"size", [](Words&) { Size(); }},
    {"wait-resize", [](Words&) { WaitResize(); }},
    {"env", [](Words& w) { Env(w.Next()); }},
    {"pwd", [](Words&) { Pwd(); }},
    {"wait",
     [](Words&) {
       for (;;) pause();
     }},
}};

}  // namespace

int main(int argc, char** argv) {
  Words words(argc, argv);
  while (words.More()) {
    const std::string_view name = words.Next();
    if (name == "exit") return words.NextNumber();
    const auto* command =
        std::find_if(kCommands.begin(), kCommands.end(), [name](const Command& c) { return c.name == name; });
    if (command == kCommands.end()) {
      std::fprintf(stderr, "unknown command %s\n", std::string(name).c_str());
      return 2;
    }
    command->run(words);
  }
  return 0;
}
