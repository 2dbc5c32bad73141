// The program's own screens: every menu and test answer, at 80x25 and 132x50, in 16 colours and
// in 24-bit. The program runs in a pseudo-terminal; after each key its write calls and bytes are
// counted and each burst of its output is read back as a PC screen. Those screens are then drawn
// again by the renderer alone, by ncurses and by the ideal encoder. It prints figures and
// asserts nothing.
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bench/curses_drawer.h"
#include "bench/ideal_encoder.h"
#include "bench/pty_sink.h"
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

struct Config {
  int columns;
  int rows;
  ColorDepth depth;
  const char* colorSetting;
  bool repeat;  // the terminal proves REP at start-up, as libvterm does; else it answers as mosh
};
constexpr Config kConfigs[] = {
    {80, 25, ColorDepth::k16, "16", true},
    {80, 25, ColorDepth::kTrueColor, "truecolor", true},
    {132, 50, ColorDepth::k16, "16", true},
    {132, 50, ColorDepth::kTrueColor, "truecolor", true},
    {80, 25, ColorDepth::k16, "16", false},
    {80, 25, ColorDepth::kTrueColor, "truecolor", false},
};

// What a terminal that ignores REP answers to the start-up batch: both probes' cursor one column
// on, and the primary attributes.
std::string AnswerWithoutRepeat(std::string_view output) {
  return output.find("\x1b[c") != std::string_view::npos ? "\x1b[2;2R\x1b[2;2R\x1b[?62c" : "";
}

// How long without output ends a burst, and how long ends an answer.
constexpr auto kBurstGap = std::chrono::milliseconds(8);
constexpr auto kAnswerGap = std::chrono::milliseconds(300);

// What one key brought: the program's write calls and bytes, and each burst's screen.
struct Answer {
  long writes = 0;
  long bytes = 0;
  std::vector<ScreenGrid> screens;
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
Answer Record(harness::Session& session, const Step& step) {
  Answer answer;
  const long writesBefore = session.WriteCalls();
  const std::size_t bytesBefore = session.Output().size();
  if (*step.key != '\0') session.Type(step.key);
  session.WaitFor([&](const harness::Screen&) { return session.Output().size() > bytesBefore; },
                  std::chrono::milliseconds(2000));
  std::size_t seen = bytesBefore;
  auto lastGrowth = Clock::now();
  for (;;) {
    session.WaitQuiet(std::chrono::duration_cast<harness::Duration>(kBurstGap),
                      harness::Duration(2000));
    if (session.Output().size() != seen) {
      seen = session.Output().size();
      lastGrowth = Clock::now();
      answer.screens.push_back(AsGrid(session.Screen()));
    } else if (Clock::now() - lastGrowth > kAnswerGap) {
      break;
    }
  }
  answer.writes = session.WriteCalls() - writesBefore;
  answer.bytes = static_cast<long>(seen - bytesBefore);
  return answer;
}

std::vector<Answer> RunProgram(const Config& config, const std::filesystem::path& work) {
  harness::Options options;
  options.program = KALVINOR_PROGRAM_PATH;
  options.columns = config.columns;
  options.rows = config.rows;
  options.workingDirectory = work;
  options.environment["KALVINOR_COLOR"] = config.colorSetting;
  options.environment["KALVINOR_SPEAKER"] = "off";
  options.environment["KALVINOR_STATE"] = (work / "state").string();
  if (!config.repeat) options.answer = AnswerWithoutRepeat;
  harness::Session session(options);
  std::vector<Answer> answers;
  for (const Step& step : kSteps) answers.push_back(Record(session, step));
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

struct Totals {
  long writes = 0, program = 0, renderer = 0, curses = 0, ideal = 0;
  double worstAgainstCurses = 0;
};

double Ratio(long a, long b) { return b == 0 ? 0.0 : static_cast<double>(a) / static_cast<double>(b); }

void Replay(const Config& config, const std::vector<Answer>& answers) {
  // The renderer as on xterm: erasing in colour, ECH, REP (where proven) and scroll margins.
  crt::console::Renderer renderer({config.depth, true, true, true, config.repeat, config.repeat, true, false},
                                  {config.columns, config.rows});
  ScreenGrid grid(config.columns, config.rows);
  bench::PtySink sink(config.columns, config.rows);
  bench::CursesDrawer curses(sink.slave(), config.depth);
  bench::IdealEncoder ideal(config.depth, config.columns, config.rows);

  std::printf("\n%dx%d, %s colours%s\n", config.columns, config.rows, config.colorSetting,
              config.repeat ? "" : ", REP disproved");
  std::printf("%-28s %6s %8s %8s %8s %8s %7s %7s\n", "answer", "writes", "program", "renderer",
              "ncurses", "ideal", "/ncurs", "/ideal");
  Totals totals;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const Answer& answer = answers[i];
    long rendered = 0;
    long idealBytes = 0;
    const long cursesBefore = sink.Bytes();
    for (const ScreenGrid& screen : answer.screens) {
      Copy(screen, grid);
      std::string out;
      renderer.Render(grid, out);
      renderer.PlaceCursor(grid, out);
      rendered += static_cast<long>(out.size());
      curses.Draw(screen);
      idealBytes += ideal.Bytes(screen);
    }
    const long cursesBytes = sink.Bytes() - cursesBefore;
    std::printf("%-28s %6ld %8ld %8ld %8ld %8ld %7.2f %7.2f\n", kSteps[i].answer, answer.writes,
                answer.bytes, rendered, cursesBytes, idealBytes,
                Ratio(answer.bytes, cursesBytes), Ratio(answer.bytes, idealBytes));
    totals.writes += answer.writes;
    totals.program += answer.bytes;
    totals.renderer += rendered;
    totals.curses += cursesBytes;
    totals.ideal += idealBytes;
    totals.worstAgainstCurses =
        std::max(totals.worstAgainstCurses, Ratio(answer.bytes, cursesBytes));
  }
  std::printf("%-28s %6ld %8ld %8ld %8ld %8ld %7.2f %7.2f\n", "all answers", totals.writes,
              totals.program, totals.renderer, totals.curses, totals.ideal,
              Ratio(totals.program, totals.curses), Ratio(totals.program, totals.ideal));
  std::printf("renderer alone: %.2f of ncurses, %.2f of ideal; worst answer %.2f of ncurses\n",
              Ratio(totals.renderer, totals.curses), Ratio(totals.renderer, totals.ideal),
              totals.worstAgainstCurses);
}

}  // namespace

int main() {
  std::setlocale(LC_ALL, "C.UTF-8");
  const std::filesystem::path work =
      std::filesystem::temp_directory_path() / ("kalvinor-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(work);
  std::printf("bytes per answer; writes and program bytes as the program sent them, the other\n"
              "columns the same screens drawn again; ratios are the program's bytes to the\n"
              "others'\n");
  for (const Config& config : kConfigs) Replay(config, RunProgram(config, work));
  std::filesystem::remove_all(work);
  return 0;
}
