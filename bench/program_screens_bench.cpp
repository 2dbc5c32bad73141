// The program's own screens: every menu and test answer, at 80x25 and 132x50, in 16 colours and
// in 24-bit. The program runs in a pseudo-terminal under strace; after each key its write calls
// to the terminal and its bytes are counted and each burst of its output is read back as a PC
// screen. Those screens are then drawn again by the renderer alone, by ncurses and by the ideal
// encoder. The figures are printed for each configuration and pooled over all four. It asserts
// nothing.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/curses_drawer.h"
#include "bench/ideal_encoder.h"
#include "bench/pty_sink.h"
#include "bench/short_mode.h"
#include "harness/harness.h"
#include "platform/crt/console/renderer.h"

namespace {

using crt::Cell;
using crt::ScreenGrid;
using crt::console::ColorDepth;
using Clock = std::chrono::steady_clock;

// A key and the answer that it brings; the first answer is the start-up's.
struct Step {
  const char* key;
  const char* answer;
};
constexpr Step kSteps[] = {
    {"", "start-up: main menu"},
    {"1", "CRT test menu"},
    {"1", "screen test"},
    {"2", "window test"},
    {"3", "scroll test"},
    {"4", "character table"},
    {"8", "cursor test, first prompt"},
    {"x", "cursor test, second prompt"},
    {"x", "cursor test, third prompt"},
    {"x", "cursor test's end"},
    {"9", "sound test"},
    {"7", "CRT menu, no item"},
    {"0", "main menu from CRT menu"},
    {"2", "DOS test menu"},
    {"1", "info test"},
    {"2", "environment test"},
    {"3", "file name test"},
    {"4", "file find test"},
    {"5", "execution test"},
    {"6", "interrupt test"},
    {"9", "DOS menu, no item"},
    {"0", "main menu from DOS menu"},
    {"5", "main menu, no item"},
    {"1", "CRT test menu again"},
    {"0", "main menu again"},
};

// The short mode's steps: the start-up, a test and back to the main menu.
constexpr Step kShortSteps[] = {
    {"", "start-up: main menu"},
    {"1", "CRT test menu"},
    {"2", "window test"},
    {"0", "main menu from CRT menu"},
};

struct Config {
  int columns;
  int rows;
  ColorDepth depth;
  const char* colorSetting;
  bool repeat;  // the terminal proves REP at start-up, as libvterm does; else it answers as mosh
};
constexpr Config kConfigs[] = {
    {80, 25, ColorDepth::k16, "16", true},  {80, 25, ColorDepth::kTrueColor, "truecolor", true},
    {132, 50, ColorDepth::k16, "16", true}, {132, 50, ColorDepth::kTrueColor, "truecolor", true},
    {80, 25, ColorDepth::k16, "16", false}, {80, 25, ColorDepth::kTrueColor, "truecolor", false},
};

// What a terminal that ignores REP answers to the start-up batch: both probes' cursor one column
// on, and the primary attributes.
std::string AnswerWithoutRepeat(std::string_view output) {
  return output.find("\x1b[c") != std::string_view::npos ? "\x1b[2;2R\x1b[2;2R\x1b[?62c" : "";
}

// How long without output ends a burst, and how long ends an answer: longer than the sound
// test's five pauses of 50 ms, which lie between its two writes.
constexpr auto kBurstGap = std::chrono::milliseconds(8);
constexpr auto kAnswerGap = std::chrono::milliseconds(400);

// What one key brought: the program's write calls to the terminal and its bytes, and each
// burst's screen.
struct Answer {
  long writes = 0;
  long bytes = 0;
  std::vector<ScreenGrid> screens;
};

// The program's write calls, as strace traces them, that wrote to the terminal: to /dev/tty or
// to the terminal that it was started on. The writes to its state file, to its own pipes and those
// of its children are left out. Each call is a line of the trace, such as
//   1234  write(4</dev/tty>, "\33[H"..., 1234) = 1234
// or two, where another process's call came between its start and its end:
//   1234  write(4</dev/tty>, "\33[H"..., 1234 <unfinished ...>
//   1234  <... write resumed>) = 1234
class TerminalWrites {
 public:
  // `tracer`: the process id of strace, whose one child is the program.
  TerminalWrites(std::filesystem::path trace, pid_t tracer) : trace_(std::move(trace)), tracer_(tracer) {}

  // The calls that wrote something to the terminal since the last count. A line that strace has
  // not ended yet is left for the next count.
  long Count() {
    // By the first count the program has started and written its first answer.
    if (program_.empty()) {
      program_ = std::to_string(ChildOf(tracer_)) + " ";
      terminal_ = TerminalOf(tracer_);
    }
    std::ifstream in(trace_);
    in.seekg(read_);
    long writes = 0;
    for (std::string line; std::getline(in, line) && !in.eof();) {
      read_ += static_cast<std::streamoff>(line.size() + 1);
      if (line.starts_with(program_) && WroteToTerminal(std::string_view(line).substr(program_.size()))) ++writes;
    }
    return writes;
  }

 private:
  static pid_t ChildOf(pid_t parent) {
    std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
    pid_t child = -1;
    children >> child;
    return child;
  }
  // The terminal that strace was started on and the program inherits.
  static std::string TerminalOf(pid_t pid) {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/fd/0", error).string();
  }

  // Whether the call that this line of the program's ends wrote bytes to the terminal.
  bool WroteToTerminal(std::string_view call) {
    call.remove_prefix(std::min(call.find_first_not_of(' '), call.size()));
    if (call.starts_with("<... write resumed>") || call.starts_with("<... writev resumed>")) {
      return std::exchange(unfinishedToTerminal_, false) && Wrote(call);
    }
    if (!call.starts_with("write(") && !call.starts_with("writev(")) return false;
    const std::size_t open = call.find('<');
    const std::size_t close = call.find('>', open);
    if (open == std::string_view::npos || close == std::string_view::npos) return false;
    const std::string_view path = call.substr(open + 1, close - open - 1);
    const bool toTerminal = path == "/dev/tty" || path == terminal_;
    if (call.ends_with("<unfinished ...>")) {
      unfinishedToTerminal_ = toTerminal;
      return false;
    }
    return toTerminal && Wrote(call);
  }
  // The call's result, after its last " = ", is a count of bytes, or -1 and an error.
  static bool Wrote(std::string_view call) {
    const std::size_t result = call.rfind(" = ");
    return result != std::string_view::npos && std::atol(call.data() + result + 3) > 0;
  }

  std::filesystem::path trace_;
  pid_t tracer_;
  std::string program_;  // its process id and the blank after it, as the trace's lines begin
  std::string terminal_;
  bool unfinishedToTerminal_ = false;  // the program's call that the last line left unfinished
  std::streamoff read_ = 0;
};

// The terminal's screen as a PC screen: code page 437 codes and attribute bytes.
ScreenGrid AsGrid(const harness::Screen& screen) {
  ScreenGrid grid(screen.Columns(), screen.Rows());
  for (int row = 0; row < screen.Rows(); ++row) {
    for (int column = 0; column < screen.Columns(); ++column) {
      const harness::Cell cell = screen.Cell(column + 1, row + 1);
      const int attr = cell.Attr();
      grid.Set(column, row,
               Cell{static_cast<std::uint8_t>(cell.cp437 >= 0 ? cell.cp437 : '?'),
                    static_cast<std::uint8_t>(attr >= 0 ? attr : 7)});
    }
  }
  grid.cursorColumn = screen.Cursor().column - 1;
  grid.cursorRow = screen.Cursor().row - 1;
  return grid;
}

// Types the key, then reads the answer burst by burst until it has been quiet for a while.
Answer Record(harness::Session& session, TerminalWrites& writes, const Step& step) {
  Answer answer;
  const std::size_t bytesBefore = session.Output().size();
  if (*step.key != '\0') session.Type(step.key);
  session.WaitFor([&](const harness::Screen&) { return session.Output().size() > bytesBefore; },
                  std::chrono::milliseconds(2000));
  std::size_t seen = bytesBefore;
  auto lastGrowth = Clock::now();
  for (;;) {
    session.WaitQuiet(std::chrono::duration_cast<harness::Duration>(kBurstGap), harness::Duration(2000));
    if (session.Output().size() != seen) {
      seen = session.Output().size();
      lastGrowth = Clock::now();
      answer.screens.push_back(AsGrid(session.Screen()));
    } else if (Clock::now() - lastGrowth > kAnswerGap) {
      break;
    }
  }
  answer.writes = writes.Count();
  answer.bytes = static_cast<long>(seen - bytesBefore);
  return answer;
}

std::vector<Answer> RunProgram(const Config& config, const std::filesystem::path& work, std::span<const Step> steps) {
  const std::filesystem::path trace = work / "strace.txt";
  harness::Options options;
  // Only the write calls stop the program, so that it keeps its pace (seccomp-bpf filters them
  // only where forks are followed, -f); the execution test's programs are traced too, and left
  // out by their process ids.
  options.program = "/usr/bin/strace";
  options.arguments = {"-f", "--seccomp-bpf", "-y", "-e",           "trace=write,writev",
                       "-e", "signal=none",   "-o", trace.string(), KALVINOR_PROGRAM_PATH};
  options.columns = config.columns;
  options.rows = config.rows;
  options.workingDirectory = work;
  options.environment["KALVINOR_COLOR"] = config.colorSetting;
  options.environment["KALVINOR_SPEAKER"] = "off";
  options.environment["KALVINOR_STATE"] = (work / "state").string();
  if (!config.repeat) options.answer = AnswerWithoutRepeat;
  harness::Session session(options);
  TerminalWrites writes(trace, session.Pid());
  std::vector<Answer> answers;
  for (const Step& step : steps) answers.push_back(Record(session, writes, step));
  session.Type("0");
  session.WaitExit();
  return answers;
}

// Brings `grid` to the screen cell by cell, so that its dirty spans hold what changed.
void Copy(const ScreenGrid& screen, ScreenGrid& grid) {
  for (int row = 0; row < screen.rows(); ++row) {
    for (int column = 0; column < screen.columns(); ++column) {
      grid.Set(column, row, screen.at(column, row));
    }
  }
  grid.cursorColumn = screen.cursorColumn;
  grid.cursorRow = screen.cursorRow;
}

// One answer's figures, or their sums: the program's writes and bytes, and the bytes of the same
// screens drawn again by the renderer alone, by ncurses and by the ideal encoder.
struct Figures {
  long writes = 0, program = 0, renderer = 0, curses = 0, ideal = 0;
  Figures& operator+=(const Figures& other) {
    writes += other.writes;
    program += other.program;
    renderer += other.renderer;
    curses += other.curses;
    ideal += other.ideal;
    return *this;
  }
};
using AnswerFigures = std::vector<Figures>;

double Ratio(long a, long b) { return b == 0 ? 0.0 : static_cast<double>(a) / static_cast<double>(b); }

AnswerFigures Replay(const Config& config, const std::vector<Answer>& answers) {
  // The renderer as on xterm: erasing in colour, ECH, REP (where proven) and scroll margins.
  crt::console::Renderer renderer({config.depth, true, true, true, config.repeat, config.repeat, true, false},
                                  {config.columns, config.rows});
  ScreenGrid grid(config.columns, config.rows);
  bench::PtySink sink(config.columns, config.rows);
  bench::CursesDrawer curses(sink.slave(), config.depth);
  bench::IdealEncoder ideal(config.depth, config.columns, config.rows);
  AnswerFigures figures(answers.size());
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const Answer& answer = answers[i];
    Figures& answerFigures = figures[i];
    answerFigures.writes = answer.writes;
    answerFigures.program = answer.bytes;
    const long cursesBefore = sink.Bytes();
    for (const ScreenGrid& screen : answer.screens) {
      Copy(screen, grid);
      std::string out;
      renderer.Render(grid, out);
      renderer.PlaceCursor(grid, out);
      answerFigures.renderer += static_cast<long>(out.size());
      curses.Draw(screen);
      answerFigures.ideal += ideal.Bytes(screen);
    }
    answerFigures.curses = sink.Bytes() - cursesBefore;
  }
  return figures;
}

void PrintRow(const char* label, const Figures& figures) {
  std::printf("%-28s %6ld %8ld %8ld %8ld %8ld %7.2f %7.2f\n", label, figures.writes, figures.program, figures.renderer,
              figures.curses, figures.ideal, Ratio(figures.program, figures.curses),
              Ratio(figures.program, figures.ideal));
}

void Print(const std::string& title, std::span<const Step> steps, const AnswerFigures& figures) {
  std::printf("\n%s\n", title.c_str());
  std::printf("%-28s %6s %8s %8s %8s %8s %7s %7s\n", "answer", "writes", "program", "renderer", "ncurses", "ideal",
              "/ncurs", "/ideal");
  Figures total;
  double worstAgainstCurses = 0;
  for (std::size_t i = 0; i < figures.size(); ++i) {
    PrintRow(steps[i].answer, figures[i]);
    total += figures[i];
    worstAgainstCurses = std::max(worstAgainstCurses, Ratio(figures[i].program, figures[i].curses));
  }
  PrintRow("all answers", total);
  std::printf("renderer alone: %.2f of ncurses, %.2f of ideal; worst answer %.2f of ncurses\n",
              Ratio(total.renderer, total.curses), Ratio(total.renderer, total.ideal), worstAgainstCurses);
}

}  // namespace

int main(int argc, char** argv) {
  const bool shortMode = bench::ShortMode(argc, argv);
  const std::span<const Step> steps = shortMode ? std::span<const Step>(kShortSteps) : std::span<const Step>(kSteps);
  const std::span<const Config> configs = std::span(kConfigs).first(shortMode ? 1 : std::size(kConfigs));
  std::setlocale(LC_ALL, "C.UTF-8");
  const std::filesystem::path work =
      std::filesystem::temp_directory_path() / ("kalvinor-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(work);
  std::printf(
      "bytes per answer; writes (to the terminal) and program bytes as the program sent\n"
      "them, the other columns the same screens drawn again; ratios are the program's\n"
      "bytes to the others'\n");
  // Pooled apart: the configurations where the terminal proves REP, and those where it does not.
  AnswerFigures pooled[2] = {AnswerFigures(steps.size()), AnswerFigures(steps.size())};
  for (const Config& config : configs) {
    const AnswerFigures figures = Replay(config, RunProgram(config, work, steps));
    Print(std::to_string(config.columns) + "x" + std::to_string(config.rows) + ", " + config.colorSetting + " colours" +
              (config.repeat ? "" : ", REP disproved"),
          steps, figures);
    for (std::size_t i = 0; i < figures.size(); ++i) pooled[config.repeat][i] += figures[i];
  }
  Print("pooled over the configurations where REP is proven", steps, pooled[true]);
  Print("pooled over the configurations where REP is disproved", steps, pooled[false]);
  std::filesystem::remove_all(work);
  return 0;
}
