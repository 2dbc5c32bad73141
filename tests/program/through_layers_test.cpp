// The program through the layers that people put between it and their terminal: tmux, GNU screen,
// dvtm and mosh, each with its own TERM inside and, where people set it so, xterm-256color. The
// tour of the program's screens is first taken on a plain pseudo-terminal, then through the
// layer, whose screen is read back through libvterm and compared cell by cell, text and colours:
// a control that the layer does not act on as the program believes (REP in mosh, screen and dvtm,
// REP of a box-drawing glyph in tmux) leaves a screen that differs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "harness/harness.h"
#include "harness/pc_colours.h"

namespace {

namespace fs = std::filesystem;
using harness::Duration;

// The tour: a key and the screen that it brings. The first brings the start-up's main menu.
struct Step {
  const char* key;
  const char* screen;
};
constexpr const char* kF1 = "\x1bOP";  // as keypad transmit mode sends it
constexpr Step kTour[] = {
    {"", "main menu"},
    {"1", "CRT menu"},
    {"1", "screen test"},
    {"2", "window test"},
    {"3", "scroll test"},
    {"4", "character table"},
    {"8", "cursor test, first prompt"},
    {"a", "cursor test, second prompt"},
    {kF1, "cursor test, third prompt (after F1)"},
    {"c", "CRT menu after the cursor test"},
    {"7", "CRT menu, no item"},
    {"0", "main menu from the CRT menu"},
    {"2", "DOS menu"},
    {"1", "info test"},
    {"2", "environment test"},
    {"3", "file name test"},
    {"9", "DOS menu, no item"},
    {"0", "main menu from the DOS menu"},
    {"1", "CRT menu again"},
    {"\x1b"
     "a",
     "CRT menu, Alt-A"},  // Esc and the letter, as xterm sends it
    {"0", "main menu from the CRT menu, again"},
};

// What a cell shows: its colours as shown, and the looks that the program sets. A blank shows
// its background alone (its foreground where it is reversed), and an underline: layers erase
// with the background and keep no foreground for the cells erased.
std::string Looks(const harness::Cell& cell) {
  const auto colour = [](const harness::Colour& c) {
    if (c.isDefault) return std::string("default");
    char rgb[8];
    std::snprintf(rgb, sizeof rgb, "#%02X%02X%02X", c.red, c.green, c.blue);
    return std::string(rgb);
  };
  std::string looks;
  if (cell.ch == U' ') {
    looks = "blank on " + colour(cell.reverse ? cell.fg : cell.bg);
  } else {
    looks = colour(cell.fg) + " on " + colour(cell.bg);
    if (cell.bold) looks += " bold";
    if (cell.blink) looks += " blink";
    if (cell.reverse) looks += " reverse";
  }
  if (cell.underline) looks += " underline";
  return looks;
}

// What a layer shows of a cell, where it cannot show all of it.
using CellView = harness::Cell (*)(harness::Cell);

// Vim's terminal keeps no blink.
harness::Cell WithoutBlink(harness::Cell cell) {
  cell.blink = false;
  return cell;
}

// Emacs' term (28) shows the bright foregrounds, SGR 90-97, as their dim colours, and blink as
// bold.
harness::Cell AsEmacsTermShows(harness::Cell cell) {
  cell.bold = cell.bold || cell.blink;
  cell.blink = false;
  constexpr int kBright = 8;
  if (cell.fg.pc >= kBright) {
    const harness::Rgb dim = harness::kVgaPalette[static_cast<std::size_t>(cell.fg.pc - kBright)];
    cell.fg.pc -= kBright;
    cell.fg.red = dim.red;
    cell.fg.green = dim.green;
    cell.fg.blue = dim.blue;
  }
  return cell;
}

// A screen as the program drew it: rows of text and of looks, and the cursor. The info test's
// rows of the host's clock differ from run to run: their figures are left out, and each cell
// counts as a blank.
struct Snapshot {
  std::vector<std::string> text;
  std::vector<std::vector<std::string>> looks;
  harness::Position cursor;
};

Snapshot Take(const harness::Screen& screen, int top, int columns, int rows, CellView view) {
  static const std::regex kClockRow("^system date:.*");
  static const std::regex kClockFigures("[0-9 ]+");
  Snapshot snapshot;
  for (int row = top + 1; row <= top + rows; ++row) {
    std::string text = screen.Text(1, row, columns);
    const bool clock = std::regex_match(text, kClockRow);
    if (clock) text = std::regex_replace(text, kClockFigures, "#");
    snapshot.text.push_back(text);
    std::vector<std::string> looks;
    for (int column = 1; column <= columns; ++column) {
      harness::Cell cell = screen.Cell(column, row);
      if (clock) cell.ch = U' ';  // a figure or a blank, as the clock has it
      if (view != nullptr) cell = view(cell);
      looks.push_back(Looks(cell));
    }
    snapshot.looks.push_back(looks);
  }
  snapshot.cursor = screen.Cursor();
  snapshot.cursor.row -= top;
  return snapshot;
}

// The first differences between what the plain terminal showed and what the layer shows.
std::string Differences(const Snapshot& plain, const Snapshot& layer) {
  std::ostringstream out;
  int found = 0;
  for (std::size_t row = 0; row < plain.text.size() && found < 4; ++row) {
    if (plain.text[row] != layer.text[row]) {
      out << "row " << row + 1 << " text\n  plain: " << plain.text[row] << "\n  layer: " << layer.text[row] << "\n";
      ++found;
      continue;
    }
    for (std::size_t column = 0; column < plain.looks[row].size(); ++column) {
      if (plain.looks[row][column] != layer.looks[row][column]) {
        out << "row " << row + 1 << " column " << column + 1 << ": plain " << plain.looks[row][column] << ", layer "
            << layer.looks[row][column] << "\n";
        ++found;
        break;
      }
    }
  }
  if (found == 0 && !(plain.cursor == layer.cursor))
    out << "cursor: plain " << plain.cursor << ", layer " << layer.cursor;
  return out.str();
}

std::string Quoted(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) line += ' ';
    line += '\'' + word + '\'';
  }
  return line;
}

// Where a layer is run and what it leaves behind.
struct Place {
  fs::path dir;   // the test's own directory: sockets, settings, state files
  fs::path work;  // the program's working directory, the same for both runs
};

// A layer, the program run inside it, and what it takes of the terminal.
struct Layer {
  const char* name;
  const char* innerTerm;  // the TERM that the program gets; nullptr: the layer's own
  int topRows;            // rows that the layer shows above the program's screen
  int bottomRows;         // and below it: an editor's command line, mode line and echo area
  int rightColumns;       // columns right of it: Emacs keeps the last for its continuation marks
  // The colour setting of both runs; nullptr: the program chooses its colours from what it
  // finds, with no COLORTERM, and the plain tour is in 24-bit colour. Every layer passes 256
  // colours on but Emacs' term, which takes the 16 of its TERM.
  const char* colors;
  CellView view;  // nullptr: it shows every cell as it is
  bool keepsF1;   // the tour takes another key for it
  // The options that start the layer in the harness's terminal, running `program`.
  harness::Options (*start)(const Place& place, const std::vector<std::string>& program);
};

void PrintTo(const Layer& layer, std::ostream* out) { *out << layer.name; }

// The step's key in the layer: where the layer keeps F1 (Emacs' help), another that the cursor
// test takes as a key pressed.
const char* KeyOf(const Step& step, const Layer& layer) {
  return layer.keepsF1 && std::string_view(step.key) == kF1 ? "b" : step.key;
}

harness::Options TerminalOptions(const std::string& path, std::vector<std::string> arguments) {
  harness::Options options;
  options.program = path;
  options.arguments = std::move(arguments);
  return options;
}

harness::Options TmuxWith(const Place& place, const std::vector<std::string>& program, const char* more) {
  const fs::path settings = place.dir / "tmux.conf";
  std::FILE* file = std::fopen(settings.c_str(), "w");
  std::fputs("set -g status off\nset -g escape-time 10\nset -g default-terminal tmux-256color\n", file);
  std::fputs(more, file);
  std::fclose(file);
  std::vector<std::string> arguments = {"-L", "kalvinor", "-f", settings, "new-session"};
  arguments.insert(arguments.end(), program.begin(), program.end());
  harness::Options options = TerminalOptions("/usr/bin/tmux", arguments);
  options.environment["TMUX_TMPDIR"] = place.dir.string();
  options.environment["TMUX"] = std::nullopt;
  return options;
}

harness::Options InTmux(const Place& place, const std::vector<std::string>& program) {
  return TmuxWith(place, program, "");
}

// tmux told that its client, libvterm here, shows 24-bit colour.
harness::Options InTmuxOnA24BitClient(const Place& place, const std::vector<std::string>& program) {
  return TmuxWith(place, program, "set -as terminal-features ',xterm-256color:RGB'\n");
}

harness::Options InScreen(const Place& place, const std::vector<std::string>& program) {
  const fs::path settings = place.dir / "screenrc";
  std::FILE* file = std::fopen(settings.c_str(), "w");
  std::fputs("startup_message off\n", file);
  std::fclose(file);
  const fs::path sockets = place.dir / "screen";
  fs::create_directories(sockets);
  fs::permissions(sockets, fs::perms::owner_all);
  std::vector<std::string> arguments = {"-c", settings, "-U", "-S", "kalvinor"};
  arguments.insert(arguments.end(), program.begin(), program.end());
  harness::Options options = TerminalOptions("/usr/bin/screen", arguments);
  options.environment["SCREENDIR"] = sockets.string();
  options.environment["STY"] = std::nullopt;
  return options;
}

harness::Options InDvtm(const Place&, const std::vector<std::string>& program) {
  return TerminalOptions("/usr/bin/dvtm", {Quoted(program)});
}

// mosh: a server of its own on this machine, and the client in the harness's terminal, which
// takes the server's key from the environment: no ssh. The server detaches; its process id is
// kept so that it is ended with the test.
pid_t moshServer = -1;

harness::Options InMosh(const Place&, const std::vector<std::string>& program) {
  const std::string command =
      "env LC_ALL=C.UTF-8 mosh-server new -i 127.0.0.1 -c 256 -l LC_ALL=C.UTF-8 -- " + Quoted(program) + " 2>&1";
  std::FILE* server = popen(command.c_str(), "r");
  std::string port, key;
  char line[512];
  const std::regex connect("MOSH CONNECT ([0-9]+) ([A-Za-z0-9/+]+)\\s*");
  const std::regex detached(".*detached, pid = ([0-9]+).*\\s*");
  while (server != nullptr && std::fgets(line, sizeof line, server) != nullptr) {
    std::cmatch match;
    if (std::regex_search(line, match, connect)) {
      port = match[1];
      key = match[2];
    } else if (std::regex_match(line, match, detached)) {
      moshServer = std::stoi(match[1]);
    }
  }
  if (server != nullptr) pclose(server);
  harness::Options options = TerminalOptions("/usr/bin/mosh-client", {"127.0.0.1", port});
  options.environment["MOSH_KEY"] = key;
  options.environment["MOSH_PREDICTION_DISPLAY"] = "never";
  return options;
}

// The program as a script, for the editors, whose terminal commands take a program and no
// arguments of its own (Emacs) or split them on blanks (Vim).
std::string ProgramScript(const Place& place, const std::vector<std::string>& program) {
  const fs::path script = place.dir / "program.sh";
  std::FILE* file = std::fopen(script.c_str(), "w");
  std::fprintf(file, "#!/bin/sh\nexec %s\n", Quoted(program).c_str());
  std::fclose(file);
  fs::permissions(script, fs::perms::owner_all);
  return script.string();
}

// Vim's :terminal in the one window, without a status line, closed when the program ends; the
// command line stays below it.
harness::Options InVim(const Place& place, const std::vector<std::string>& program) {
  return TerminalOptions("/usr/bin/vim", {"-N", "-u", "NONE", "-i", "NONE", "--noplugin", "-c", "set laststatus=0",
                                          "-c", "terminal ++curwin ++close " + ProgramScript(place, program)});
}

// Emacs' ansi-term in the one window, with no settings of the user's; its mode line and echo
// area stay below it.
harness::Options InEmacs(const Place& place, const std::vector<std::string>& program) {
  harness::Options options = TerminalOptions(
      "/usr/bin/emacs", {"-nw", "-Q", "--eval", "(ansi-term \"" + ProgramScript(place, program) + "\")"});
  // Without COLORTERM it names the 16 colours by their index, which the terminal shows in its own
  // palette, rather than as its own 24-bit values of them.
  options.environment["COLORTERM"] = std::nullopt;
  return options;
}

// clang-format off
const Layer kLayers[] = {
    // name               TERM inside       top bottom right colours view               keeps F1
    {"tmux",              nullptr,          0,  0,     0,    "256",   nullptr,           false, InTmux},
    {"tmux_xterm",        "xterm-256color", 0,  0,     0,    "256",   nullptr,           false, InTmux},
    {"tmux_24bit_client", nullptr,          0,  0,     0,    nullptr, nullptr,           false, InTmuxOnA24BitClient},
    {"screen",            nullptr,          0,  0,     0,    "256",   nullptr,           false, InScreen},
    {"screen_xterm",      "xterm-256color", 0,  0,     0,    "256",   nullptr,           false, InScreen},
    {"dvtm",              nullptr,          0,  0,     0,    "256",   nullptr,           false, InDvtm},
    {"dvtm_xterm",        "xterm-256color", 0,  0,     0,    "256",   nullptr,           false, InDvtm},
    {"mosh",              nullptr,          0,  0,     0,    "256",   nullptr,           false, InMosh},
    {"vim_terminal",      nullptr,          0,  1,     0,    "256",   WithoutBlink,      false, InVim},
    {"emacs_ansi_term",   nullptr,          1,  2,     1,    "16",    AsEmacsTermShows,  true,  InEmacs},
};
// clang-format on

// The settings that both runs give the program: no sound, a state of its own, and the
// environment test's variables.
const std::pair<const char*, const char*> kProgramSettings[] = {
    {"KALVINOR_SPEAKER", "off"}, {"COMSPEC", "C:\\COMMAND.COM"}, {"TEST", "layers"}};

class ThroughLayers : public ::testing::TestWithParam<Layer> {
 protected:
  void SetUp() override {
    char name[16];
    std::snprintf(name, sizeof name, "kl%06d", getpid() % 1'000'000);
    place_.dir = fs::path("/tmp") / name;
    place_.work = place_.dir / "work";
    fs::remove_all(place_.dir);
    fs::create_directories(place_.work);
  }
  void TearDown() override {
    session_.reset();
    if (moshServer > 0) kill(moshServer, SIGTERM);
    moshServer = -1;
    fs::remove_all(place_.dir);
  }

  // Types the key and waits for the whole answer.
  static void Press(harness::Session& session, const char* key) {
    const std::size_t before = session.Output().size();
    session.Type(key);
    session.WaitFor([&](const harness::Screen&) { return session.Output().size() > before; },
                    harness::kDefaultTimeout / 5);
    session.WaitQuiet();
  }

  // The tour on a plain pseudo-terminal of the layer's inner size.
  std::vector<Snapshot> PlainTour(const Layer& layer, int columns, int rows) {
    harness::Options options = harness::ProgramOptions();
    options.columns = columns;
    options.rows = rows;
    options.workingDirectory = place_.work;
    options.environment["KALVINOR_STATE"] = (place_.dir / "plain-state").string();
    for (const auto& [name, value] : kProgramSettings) options.environment[name] = value;
    options.environment["KALVINOR_COLOR"] = layer.colors != nullptr ? layer.colors : "truecolor";
    harness::Session session(options);
    EXPECT_TRUE(session.WaitForTextOnRow(" select... ", 10)) << session.Dump();
    std::vector<Snapshot> tour;
    for (const Step& step : kTour) {
      if (*step.key != '\0') Press(session, KeyOf(step, layer));
      session.WaitQuiet();
      tour.push_back(Take(session.Screen(), 0, columns, rows, layer.view));
    }
    return tour;
  }

  // The program as the layer runs it.
  std::vector<std::string> ProgramCommand(const Layer& layer) const {
    std::vector<std::string> command = {"env", "-C", place_.work.string(), "LC_ALL=C.UTF-8",
                                        "KALVINOR_STATE=" + (place_.dir / "layer-state").string()};
    for (const auto& [name, value] : kProgramSettings) command.push_back(std::string(name) + "=" + value);
    if (layer.innerTerm != nullptr) command.push_back(std::string("TERM=") + layer.innerTerm);
    if (layer.colors != nullptr) command.push_back(std::string("KALVINOR_COLOR=") + layer.colors);
    command.push_back(KALVINOR_PROGRAM_PATH);
    return command;
  }

  Place place_;
  std::unique_ptr<harness::Session> session_;
};

TEST_P(ThroughLayers, EveryScreenOfTheTourShowsAsOnAPlainTerminal) {
  const Layer& layer = GetParam();
  constexpr int kColumns = 80;
  constexpr int kRows = 25;
  const int innerRows = kRows - layer.topRows - layer.bottomRows;
  const int innerColumns = kColumns - layer.rightColumns;
  const std::vector<Snapshot> plain = PlainTour(layer, innerColumns, innerRows);
  harness::Options options = layer.start(place_, ProgramCommand(layer));
  if (layer.colors == nullptr) options.environment["COLORTERM"] = std::nullopt;
  session_ = std::make_unique<harness::Session>(options);
  harness::Session& session = *session_;
  int right = 0;
  for (std::size_t i = 0; i < std::size(kTour); ++i) {
    const Step& step = kTour[i];
    if (*step.key != '\0') session.Type(KeyOf(step, layer));
    // The layer draws at its own pace: the screen is right once it matches, and wrong if it does
    // not within the wait.
    const bool same = session.WaitFor(
        [&](const harness::Screen& screen) {
          return Differences(plain[i], Take(screen, layer.topRows, innerColumns, innerRows, layer.view)).empty();
        },
        Duration(5000 * harness::kSlowdown));
    if (same) {
      ++right;
    } else {
      ADD_FAILURE() << layer.name << ", " << step.screen << ":\n"
                    << Differences(plain[i], Take(session.Screen(), layer.topRows, innerColumns, innerRows, layer.view))
                    << session.Dump();
    }
  }
  std::printf("%s: %d of %zu screens right\n", layer.name, right, std::size(kTour));
  session.Type("0");
  session.WaitExit(Duration(5000 * harness::kSlowdown));
}

INSTANTIATE_TEST_SUITE_P(Layers, ThroughLayers, ::testing::ValuesIn(kLayers),
                         [](const ::testing::TestParamInfo<Layer>& test) { return std::string(test.param.name); });

}  // namespace
