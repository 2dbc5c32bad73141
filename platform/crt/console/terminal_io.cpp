/*
 * Prepares a terminal for use and collects what can be learned of it: raw modes, size, terminfo
 * facts, answers to queries and the locale's encoding. AskTerminal relies on modes such as
 * RawModes makes, since with line editing on, replies without a newline would not become readable.
 * It passes what it reads to a ReplyScanner, which separates replies from typed keys.
 */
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

namespace crt::console {
termios RawModes(const termios& found) {
  termios raw = found;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  // Set rather than merely kept, so the signal keys work even if the modes found had them off.
  raw.c_lflag |= ISIG;
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;  // Ctrl-\ is a key (28) on the PC, not a way out
  // A read waits for one byte and then returns what is there, with no timer.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

Size TerminalSize(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0) return {0, 0};
  return {size.ws_col, size.ws_row};
}

TerminfoFacts ReadTerminfo(const host::TerminfoEntry& entry) {
  TerminfoFacts facts;
  if (!entry.found()) return facts;
  facts.colors = entry.Number("colors");
  facts.eraseFills = entry.Flag("bce");
  facts.eraseRuns = entry.String("ech").has_value();
  facts.keypadOn = entry.String("smkx").value_or("");
  facts.keypadOff = entry.String("rmkx").value_or("");
  facts.scrollRegion = entry.String("csr").has_value();
  // ncurses gives RGB as a flag, a number or a string depending on the entry.
  facts.directColor =
      entry.Flag("RGB") || entry.Number("RGB") > 0 || entry.Flag("Tc") || entry.String("RGB").has_value();
  return facts;
}

StartupAnswers AskTerminal(int fd, std::string_view batch, unsigned terminalRows, int waitMs) {
  ReplyScanner scanner(batch, terminalRows);
  const timespec writeDeadline = host::DeadlineAfter(waitMs);
  if (batch.empty() || !host::WriteAllWaiting(fd, batch, -1, &writeDeadline)) return {};
  // Reading gets its own waitMs, counted from the end of the write, so a slow write does not use
  // up the time for replies.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  while (!scanner.Finished()) {
    // Rounded up, so that a last 0.4 ms is still waited for as 1 ms instead of counting as none.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd readable{fd, POLLIN, 0};
    const int ready = poll(&readable, 1, static_cast<int>(left.count()));
    // The time left is worked out anew on each pass, so signals do not lengthen the wait.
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
  // After a timeout this still returns the replies that did arrive.
  return {scanner.report(), scanner.TakeKeyBytes()};
}

bool LocaleIsUtf8() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  // Copied, because a later setlocale may overwrite the string it returned.
  const std::string saved = current != nullptr ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    // nl_langinfo answers for the locale in force, so it is asked before the saved one is
    // restored.
    utf8 = std::string_view(nl_langinfo(CODESET)) == "UTF-8";
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

}  // namespace crt::console
