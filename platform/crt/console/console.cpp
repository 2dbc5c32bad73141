// The console's lifecycle: the terminal put into raw mode, updates written in one piece, keys
// taken from the terminal as they come, waits that repaint after a resize or a resume and end the
// program when it is asked to end, the hand-over to a child program, and the terminal given back.
#include "platform/crt/console/console.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/crt/console/known_terminals.h"
#include "platform/crt/console/terminal_io.h"
#include "platform/crt/console/terminal_query.h"
#include "platform/crt/console/terminal_signals.h"
#include "platform/host/deadline.h"
#include "platform/host/write_all.h"

namespace crt::console {
namespace {

constexpr auto kUpdateInterval = std::chrono::milliseconds(20);
constexpr char kBell = '\a';
// What a Backspace key sends where the terminal's erase character is DEL.
constexpr cc_t kDeleteByte = 0x7f;
// How long start-up waits for the terminal's answers: a terminal that answers nothing costs no
// more than this.
constexpr int kQueryWaitMs = 150;

// Every environment variable that the console reads, read once, here.
HostFacts GatherFacts(int terminal) {
  HostFacts facts;
  facts.screenSetting = std::getenv("KALVINOR_SCREEN");
  facts.colorSetting = std::getenv("KALVINOR_COLOR");
  facts.colorterm = std::getenv("COLORTERM");
  facts.noColor = std::getenv("NO_COLOR");
  facts.term = std::getenv("TERM");
  facts.dvtm = std::getenv("DVTM") != nullptr;
  facts.utf8Locale = LocaleIsUtf8();
  facts.terminal = TerminalSize(terminal);
  return facts;
}

// The time left until the deadline, nothing once it has passed.
std::optional<timespec> TimeLeft(const timespec& deadline) {
  constexpr long kNanosecondsPerSecond = 1'000'000'000;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  timespec left{deadline.tv_sec - now.tv_sec, deadline.tv_nsec - now.tv_nsec};
  if (left.tv_nsec < 0) {
    left.tv_nsec += kNanosecondsPerSecond;
    --left.tv_sec;
  }
  if (left.tv_sec < 0 || (left.tv_sec == 0 && left.tv_nsec == 0)) return std::nullopt;
  return left;
}

std::string Failure(std::string_view what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

Console::~Console() { Close(); }

std::optional<std::string> Console::Open(host::UniqueFd terminal, std::string_view name,
                                         const ConsoleCallbacks& callbacks) {
  if (terminal_.valid()) return std::nullopt;
  termios found{};
  if (tcgetattr(terminal.get(), &found) != 0) return Failure("no terminal to run on: " + std::string(name));
  HostFacts facts = GatherFacts(terminal.get());
  terminfoEntry_ = host::TerminfoEntry::Load(facts.term);
  const TerminfoFacts terminfo = ReadTerminfo(terminfoEntry_);
  facts.terminfoColors = terminfo.colors;
  facts.terminfoDirectColor = terminfo.directColor;
  // The settings are checked before the terminal is touched.
  if (const SetupOrError checked = ResolveSetup(facts); !checked.setup) return checked.error;
  std::array<int, 2> wake{};
  if (pipe2(wake.data(), O_CLOEXEC | O_NONBLOCK) != 0) return Failure("cannot watch the terminal");
  callbacks_ = callbacks;
  terminal_ = std::move(terminal);
  wakeRead_.Reset(wake[0]);
  wakeWrite_.Reset(wake[1]);
  hold_ = {terminal_.get(), found, RawModes(found), {wake[0], wake[1]}};
  signals::Claim(hold_);

  signals::Own();  // raw mode before the queries, so that no reply is echoed
  const std::string_view term = facts.term != nullptr ? facts.term : "";
  const StartupAnswers answers =
      AskTerminal(terminal_.get(), QueryBatch(ReachOf(term), DepthIsOpen(facts), facts.utf8Locale),
                  static_cast<unsigned>(facts.terminal.rows), kQueryWaitMs);
  input_.Push(answers.typed);
  const TerminalReport& report = answers.report;
  facts.terminalDirectColor = report.sgrDirectColor || report.rgbCapability || KnownToShowDirectColor(report, term);
  facts.terminalIndexedColor = report.sgrIndexedColor;
  setup_ = *ResolveSetup(facts).setup;
  const bool eraseFills = terminfo.eraseFills && !KnownToEraseInDefaultColours(report, facts.dvtm);
  description_ = Describe(report, setup_.depth, facts.utf8Locale, eraseFills);
  description_.ctrlCursorKeysAsCsi = KnownToSendCtrlCursorKeysAsCsi(report);
  description_.keypadOn = terminfo.keypadOn;
  description_.keypadOff = terminfo.keypadOff;
  const termios& raw = hold_.rawModes;
  if ((raw.c_lflag & ISIG) != 0) interruptSequence_ = InterruptKeySequence(description_, raw.c_cc[VINTR]);
  const std::string keyboardOn = KeyboardOn(description_);
  signals::SetKeyboardTexts(keyboardOn, TerminalBack(description_));
  // Raw mode took the keyboard, with nothing to turn on yet: what turns it on now goes out with
  // the first update, in its write.
  startupKeyboard_ = keyboardOn;
  const BrightForeground bright =
      KnownToBrightenByBold(report, term) ? BrightForeground::kBold : BrightForeground::kAixterm;
  renderer_.emplace(RenderOptions{description_.depth, description_.utf8, description_.eraseFills, terminfo.eraseRuns,
                                  description_.repeatsAscii, description_.repeatsGlyphs, terminfo.scrollRegion,
                                  description_.leftRightMargins, bright},
                    CurrentTerminalSize());
  // After the queries' wait: the first menu is drawn within one flush interval, so it goes out
  // whole with the first wait.
  StartFlushClock();
  signals::InstallHandlers();
  return std::nullopt;
}

void Console::Close() {
  if (!terminal_.valid()) return;
  signals::Release();
  renderer_.reset();
  attached_ = nullptr;
  pending_.clear();
  input_.Clear();
  inputLent_ = hungUp_ = ending_ = false;
  interruptSequence_.clear();
  interruptWindow_.clear();
  startupKeyboard_.clear();
  terminal_.Reset();
  wakeRead_.Reset();
  wakeWrite_.Reset();
}

void Console::Attach(ScreenGrid& grid) {
  attached_ = &grid;
  if (renderer_) renderer_->Repaint();
}

void Console::Update() {
  if (!renderer_) return;
  DrainInput();
  ServiceEvents();
  if (attached_ != nullptr) {
    renderer_->Render(*attached_, pending_);
    renderer_->PlaceCursor(*attached_, pending_);
  }
  Flush();
}

void Console::FinalUpdate() {
  ending_ = true;
  Update();
}

void Console::UpdateIfDue() {
  if (!pending_.empty() || signals::EventsPending() || Clock::now() - flushClockStart_ >= kUpdateInterval) {
    Update();
  }
}

void Console::Bell() {
  if (!renderer_) return;
  // What the statement wrote before the bell goes first, so that the order holds.
  if (attached_ != nullptr) renderer_->Render(*attached_, pending_);
  pending_ += kBell;
}

bool Console::BsIsCtrlBackspace() const {
  return description_.keyboard == KeyboardProtocol::kXtermModifiers && hold_.foundModes.c_cc[VERASE] == kDeleteByte;
}

WaitOutcome Console::WaitForInput(int timeoutMs) { return Wait(timeoutMs, true); }

WaitOutcome Console::Sleep(int milliseconds) { return Wait(std::max(milliseconds, 0), false); }

// A wait between two updates: the terminal brought up to date first, and the time that the
// next update may hold its output back counted from the end of the wait.
WaitOutcome Console::Wait(int milliseconds, bool forInput) {
  Update();
  const WaitOutcome outcome = WaitUntil(host::DeadlineAfter(std::max(milliseconds, 0)), milliseconds >= 0, forInput);
  StartFlushClock();
  return outcome;
}

std::string Console::TakeAllInput() {
  std::string bytes;
  while (const std::optional<std::uint8_t> byte = input_.Pop()) bytes += static_cast<char>(*byte);
  return bytes;
}

void Console::LendInterruptKeys() {
  inputLent_ = true;
  signals::SetInterruptKeys(false);
  // The child gets the keyboard as the terminal sends it.
  signals::GiveKeyboardBack(host::DeadlineAfter(signals::kExitWriteMs));
}

void Console::ReclaimInterruptKeys() {
  signals::SetInterruptKeys(true);
  signals::TakeKeyboard(host::DeadlineAfter(signals::kExitWriteMs));
  inputLent_ = false;
}

// A terminal that does not tell its size is taken to be as large as the screen.
Size Console::CurrentTerminalSize() const {
  const Size size = TerminalSize(terminal_.get());
  return size.columns > 0 && size.rows > 0 ? size : setup_.screen;
}

void Console::ServiceEvents() {
  const signals::Events events = signals::TakeEvents();
  if (events.resized) renderer_->Resize(CurrentTerminalSize());
  if (events.resumed) renderer_->Repaint();
}

// Under a keyboard protocol Ctrl-C is a sequence among the keys, which the keyboard decodes only
// when it gets to it. The console looks for it as the bytes come, so that keys typed far ahead
// never hold it back, and interrupts as the terminal's own Ctrl-C would.
void Console::WatchForInterrupt(std::string_view bytes) {
  if (interruptSequence_.empty()) return;
  interruptWindow_.append(bytes);
  if (interruptWindow_.find(interruptSequence_) != std::string::npos) {
    interruptWindow_.clear();
    std::raise(SIGINT);
    return;
  }
  const std::size_t keep = interruptSequence_.size() - 1;
  if (interruptWindow_.size() > keep) interruptWindow_.erase(0, interruptWindow_.size() - keep);
}

// Takes what the terminal holds of typed keys now, without waiting, as far as the queue has room:
// the rest waits in the terminal. End of input or a read error means that the terminal has hung
// up.
void Console::DrainInput() {
  if (!terminal_.valid() || inputLent_ || hungUp_ || ending_) return;
  std::array<char, 4096> chunk{};
  while (input_.Room() > 0) {
    const ssize_t got = read(terminal_.get(), chunk.data(), std::min(chunk.size(), input_.Room()));
    if (got > 0) {
      const std::string_view bytes(chunk.data(), static_cast<std::size_t>(got));
      input_.Push(bytes);
      WatchForInterrupt(bytes);
    } else if (got < 0 && errno == EAGAIN) {
      return;
    } else if (got == 0 || errno != EINTR) {
      hungUp_ = true;
      if (callbacks_.hungUp != nullptr) callbacks_.hungUp(callbacks_.user);
      return;
    }
  }
}

// An ordinary update waits for a slow terminal as long as it takes, unless the program is asked
// to end; the final one waits until the way out's deadline at most. The restore's text is made
// first: a signal during the write then puts the cursor where this update leaves it.
void Console::Flush() {
  std::optional<signals::Position> cursor;
  if (attached_ != nullptr) {
    const Size shown = renderer_->terminal();
    cursor = signals::Position{std::min(attached_->cursorColumn, shown.columns - 1),
                               std::min(attached_->cursorRow, shown.rows - 1)};
  }
  signals::PrepareRestore(cursor);
  if (!pending_.empty()) {
    pending_.insert(0, UpdateBegin(description_));
    pending_.insert(0, std::exchange(startupKeyboard_, {}));
    pending_ += UpdateEnd(description_);
    if (ending_) {
      host::WriteAllWaiting(terminal_.get(), pending_, -1, &signals::ExitDeadline());
    } else {
      host::WriteAllWaiting(terminal_.get(), pending_, callbacks_.endRequestFd, nullptr);
    }
    pending_.clear();
  }
  StartFlushClock();
}

void Console::EndIfRequested() const {
  if (callbacks_.endIfRequested != nullptr) callbacks_.endIfRequested(callbacks_.user);
}

// Waits until the deadline (when `timed`), or until a byte is queued (when `forInput`), taking
// the keys as they come and repainting after a resize or a resume; every wake-up gives the
// program its chance to end. An interrupted watch (a signal) goes on waiting.
WaitOutcome Console::WaitUntil(const timespec& deadline, bool timed, bool forInput) {
  bool askedToEnd = false;
  for (;;) {
    DrainInput();
    EndIfRequested();
    if (askedToEnd) return {WaitEnd::kInterrupted};
    if (hungUp_) return {WaitEnd::kHungUp};
    if (forInput && !input_.Empty()) return {WaitEnd::kReady};
    std::optional<timespec> left;
    if (timed) {
      left = TimeLeft(deadline);
      if (!left) return {WaitEnd::kTimedOut};
    }
    // The terminal's keys (unless a child program reads them or the queue is full), the wake-up
    // after a resize or a resume, and the request to end.
    std::array<pollfd, 3> watched = {{{inputLent_ || input_.Room() == 0 ? -1 : terminal_.get(), POLLIN, 0},
                                      {wakeRead_.get(), POLLIN, 0},
                                      {callbacks_.endRequestFd, POLLIN, 0}}};
    if (ppoll(watched.data(), watched.size(), left ? &*left : nullptr, nullptr) < 0 && errno != EINTR) {
      return {WaitEnd::kFailed, errno};
    }
    askedToEnd = watched[2].revents != 0;
    if (watched[1].revents != 0 || signals::EventsPending()) Update();
  }
}

}  // namespace crt::console
