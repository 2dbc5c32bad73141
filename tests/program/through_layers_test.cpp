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
#include <vector>

#include "harness/harness.h"

namespace {

namespace fs = std::filesystem;
using harness::Duration;

// The tour: a key and the screen that it brings. The first brings the start-up's main menu.
struct Step {
  const char* key;
  const char* screen;
};
constexpr Step kTour[] = {
    {"", "main menu"},
    {"1", "CRT menu"},
    {"1", "screen test"},
    {"2", "window test"},
    {"3", "scroll test"},
    {"4", "character table"},
    {"8", "cursor test, first prompt"},
    {"a", "cursor test, second prompt"},
    {"\x1bOP", "cursor test, third prompt (after F1)"},
    {"c", "CRT menu after the cursor test"},
    {"7", "CRT menu, no item"},
    {"0", "main menu from the CRT menu"},
    {"2", "DOS menu"},
    {"1", "info test"},
    {"2", "environment test"},
    {"3", "file name test"},
    {"9", "DOS menu, no item"},
    {"0", "main menu from the DOS menu"},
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

// A screen as the program drew it: rows of text and of looks, and the cursor. The info test's
// rows of the host's clock differ from run to run: their figures are left out, and each cell
// counts as a blank.
struct Snapshot {
  std::vector<std::string> text;
  std::vector<std::vector<std::string>> looks;
  harness::Position cursor;
};

Snapshot Take(const harness::Screen& screen, int top, int columns, int rows) {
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
  // The program chooses its colours from what it finds, with no COLORTERM: the plain tour is
  // then in 24-bit colour. Otherwise both are in 256 colours, which every layer passes on.
  bool colorsFound;
  // The options that start the layer in the harness's terminal, running `program`.
  harness::Options (*start)(const Place& place, const std::vector<std::string>& program);
};

void PrintTo(const Layer& layer, std::ostream* out) { *out << layer.name; }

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

// clang-format off
const Layer kLayers[] = {
    // name               TERM inside       top colours found
    {"tmux",              nullptr,          0,  false, InTmux},
    {"tmux_xterm",        "xterm-256color", 0,  false, InTmux},
    {"tmux_24bit_client", nullptr,          0,  true,  InTmuxOnA24BitClient},
    {"screen",            nullptr,          0,  false, InScreen},
    {"screen_xterm",      "xterm-256color", 0,  false, InScreen},
    {"dvtm",              nullptr,          0,  false, InDvtm},
    {"dvtm_xterm",        "xterm-256color", 0,  false, InDvtm},
    {"mosh",              nullptr,          0,  false, InMosh},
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

  // Types the step's key and waits for the whole answer.
  static void Press(harness::Session& session, const Step& step) {
    const std::size_t before = session.Output().size();
    session.Type(step.key);
    session.WaitFor([&](const harness::Screen&) { return session.Output().size() > before; },
                    harness::kDefaultTimeout / 5);
    session.WaitQuiet();
  }

  // The tour on a plain pseudo-terminal of the layer's inner size.
  std::vector<Snapshot> PlainTour(int columns, int rows, bool colorsFound) {
    harness::Options options = harness::ProgramOptions();
    options.columns = columns;
    options.rows = rows;
    options.workingDirectory = place_.work;
    options.environment["KALVINOR_STATE"] = (place_.dir / "plain-state").string();
    for (const auto& [name, value] : kProgramSettings) options.environment[name] = value;
    options.environment["KALVINOR_COLOR"] = colorsFound ? "truecolor" : "256";
    harness::Session session(options);
    EXPECT_TRUE(session.WaitForTextOnRow(" select... ", 10)) << session.Dump();
    std::vector<Snapshot> tour;
    for (const Step& step : kTour) {
      if (*step.key != '\0') Press(session, step);
      session.WaitQuiet();
      tour.push_back(Take(session.Screen(), 0, columns, rows));
    }
    return tour;
  }

  // The program as the layer runs it.
  std::vector<std::string> ProgramCommand(const Layer& layer) const {
    std::vector<std::string> command = {"env", "-C", place_.work.string(), "LC_ALL=C.UTF-8",
                                        "KALVINOR_STATE=" + (place_.dir / "layer-state").string()};
    for (const auto& [name, value] : kProgramSettings) command.push_back(std::string(name) + "=" + value);
    if (layer.innerTerm != nullptr) command.push_back(std::string("TERM=") + layer.innerTerm);
    if (!layer.colorsFound) command.push_back("KALVINOR_COLOR=256");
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
  const int innerRows = kRows - layer.topRows;
  const std::vector<Snapshot> plain = PlainTour(kColumns, innerRows, layer.colorsFound);
  harness::Options options = layer.start(place_, ProgramCommand(layer));
  if (layer.colorsFound) options.environment["COLORTERM"] = std::nullopt;
  session_ = std::make_unique<harness::Session>(options);
  harness::Session& session = *session_;
  int right = 0;
  for (std::size_t i = 0; i < std::size(kTour); ++i) {
    const Step& step = kTour[i];
    if (*step.key != '\0') session.Type(step.key);
    // The layer draws at its own pace: the screen is right once it matches, and wrong if it does
    // not within the wait.
    const bool same = session.WaitFor(
        [&](const harness::Screen& screen) {
          return Differences(plain[i], Take(screen, layer.topRows, kColumns, innerRows)).empty();
        },
        Duration(5000 * harness::kSlowdown));
    if (same) {
      ++right;
    } else {
      ADD_FAILURE() << layer.name << ", " << step.screen << ":\n"
                    << Differences(plain[i], Take(session.Screen(), layer.topRows, kColumns, innerRows))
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
