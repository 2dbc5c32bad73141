#include "platform/crt/console/terminal_io.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <string>

#include "platform/host/deadline.h"
#include "platform/host/write_all.h"

// terminfo's header defines a macro for every capability name, so it comes last and alone.
#include <term.h>

namespace crt::console {
termios RawModes(const termios& found) {
  termios raw = found;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_lflag |= ISIG;
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;  // Ctrl-\ is a key (28) on the PC, not a way out
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

Size TerminalSize(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0) return {0, 0};
  return {size.ws_col, size.ws_row};
}

namespace {

// tigetstr gives a null pointer for a capability that the entry lacks, and -1 cast to a pointer
// for a name that is not a string capability.
bool HasString(const char* name) {
  const char* value = tigetstr(name);
  return value != nullptr && value != reinterpret_cast<const char*>(-1);
}

}  // namespace

TerminfoFacts ReadTerminfo(int fd) {
  TerminfoFacts facts;
  int status = 0;
  // setupterm gives 0 on success and a status of 1 when the entry was found.
  if (setupterm(nullptr, fd, &status) != 0 || status != 1) return facts;
  facts.colors = tigetnum("colors");
  facts.eraseFills = tigetflag("bce") > 0;
  facts.eraseRuns = HasString("ech");
  facts.repeat = HasString("rep");
  facts.scrollRegion = HasString("csr");
  // ncurses gives RGB as a flag, a number or a string depending on the entry.
  const char* rgbString = tigetstr("RGB");
  facts.directColor = tigetflag("RGB") > 0 || tigetnum("RGB") > 0 || tigetflag("Tc") > 0 ||
                       (rgbString != nullptr && rgbString != reinterpret_cast<char*>(-1));
  return facts;
}

StartupAnswers AskTerminal(int fd, std::string_view batch, int waitMs) {
  ReplyScanner scanner;
  const timespec writeDeadline = host::DeadlineAfter(waitMs);
  if (batch.empty() || !host::WriteAllWaiting(fd, batch, -1, &writeDeadline)) return {};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  while (!scanner.Finished()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd readable{fd, POLLIN, 0};
    const int ready = poll(&readable, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    std::array<char, 256> bytes{};
    const ssize_t count = read(fd, bytes.data(), bytes.size());
    if (count > 0) {
      scanner.Feed({bytes.data(), static_cast<std::size_t>(count)});
    } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
      break;
    }
  }
  return {scanner.report(), scanner.TakeKeyBytes()};
}

bool LocaleIsUtf8() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current != nullptr ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    utf8 = std::string_view(nl_langinfo(CODESET)) == "UTF-8";
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

}  // namespace crt::console
