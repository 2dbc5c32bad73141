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
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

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
constexpr std::array<Rgb, 16> kVga = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};
// PC colour bits blue, green, red to ANSI's red, green, blue.
constexpr std::array<int, 8> kAnsiFromPc = {0, 4, 2, 6, 1, 5, 3, 7};

enum class Depth { TrueColour, Ansi16, Xterm256 };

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
    case Depth::TrueColour:
      return "\x1b[" + std::string(background ? "48" : "38") + ";2;" + std::to_string(c.red) + ";" +
             std::to_string(c.green) + ";" + std::to_string(c.blue) + "m";
    case Depth::Xterm256:
      return "\x1b[" + std::string(background ? "48" : "38") + ";5;" +
             std::to_string(16 + 36 * CubeLevel(c.red) + 6 * CubeLevel(c.green) + CubeLevel(c.blue)) +
             "m";
    case Depth::Ansi16: {
      const int base = (background ? 40 : 30) + (pc >= 8 ? 60 : 0);
      return "\x1b[" + std::to_string(base + kAnsiFromPc[static_cast<std::size_t>(pc & 7)]) + "m";
    }
  }
  return "";
}

std::string Colours(Depth depth, int fg, int bg) { return Sgr(depth, fg, false) + Sgr(depth, bg, true); }

std::string MoveTo(int column, int row) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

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

void Styles() {
  Out("\x1b[1mB\x1b[0m\x1b[5mK\x1b[0m\x1b[7mR\x1b[0mD\x1b[38;2;1;2;3mX\x1b[0m");
}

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
  while ((n = read(STDIN_FILENO, buffer, sizeof buffer)) > 0) Out(std::string_view(buffer, static_cast<std::size_t>(n)));
}

void Env(const char* name) {
  const char* value = std::getenv(name);
  Put(Tty(), std::string(name) + (value ? "=" + std::string(value) : " unset") + "\r\n");
}

void Pwd() {
  char path[4096];
  Put(Tty(), std::string(getcwd(path, sizeof path) ? path : "?") + "\r\n");
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view command = argv[i];
    auto argument = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs an argument\n", argv[i]);
        std::exit(2);
      }
      return argv[++i];
    };
    if (command == "truecolor") {
      Paint(Depth::TrueColour);
    } else if (command == "ansi16") {
      Paint(Depth::Ansi16);
    } else if (command == "256") {
      Paint(Depth::Xterm256);
    } else if (command == "glyphs") {
      Glyphs();
    } else if (command == "styles") {
      Styles();
    } else if (command == "title") {
      Out("\x1b]0;fixture\x07");
    } else if (command == "bell") {
      Out(std::string(static_cast<std::size_t>(std::atoi(argument())), '\a'));
    } else if (command == "cursor") {
      const int column = std::atoi(argument());
      Out(MoveTo(column, std::atoi(argument())));
    } else if (command == "hide-cursor") {
      Out("\x1b[?25l");
    } else if (command == "key") {
      Key();
    } else if (command == "raw") {
      RawMode();
    } else if (command == "stdout") {
      Out(argument());
    } else if (command == "stderr") {
      Put(STDERR_FILENO, argument());
    } else if (command == "tty") {
      Put(Tty(), argument());
    } else if (command == "copy-stdin") {
      CopyStdin();
    } else if (command == "size") {
      Size();
    } else if (command == "wait-resize") {
      WaitResize();
    } else if (command == "env") {
      Env(argument());
    } else if (command == "pwd") {
      Pwd();
    } else if (command == "wait") {
      for (;;) pause();
    } else if (command == "exit") {
      return std::atoi(argument());
    } else {
      std::fprintf(stderr, "unknown command %s\n", argv[i]);
      return 2;
    }
  }
  return 0;
}
