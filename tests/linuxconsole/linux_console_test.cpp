// The program on the real Linux console: a PC emulated by QEMU boots the host's kernel with the
// program in an initramfs, once in VGA text mode and once on the framebuffer console, and is
// typed at with the keyboard's own scan codes. Each screen, read back as pixels, must be the one
// that the same keys give in a pseudo-terminal: every cell in exactly its VGA colours (a colour
// table of all 16 foregrounds on the 8 backgrounds first, then the menus' light grey and white
// and the window test's intensities) and every key read as the PC reads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "harness/harness.h"
#include "tests/linuxconsole/console_picture.h"
#include "tests/linuxconsole/virtual_pc.h"
#include "tests/realterm/host_process.h"
#include "tests/support/temp_dir.h"

namespace linuxconsole {
namespace {

// Booting under TCG on a busy machine with two cores takes up to a minute; a key's screen then
// comes within a second or two.
constexpr harness::Duration kBootLimit(240'000);
constexpr harness::Duration kKeyLimit(60'000);
constexpr harness::Duration kPictureInterval(250);

// A key as the console's keyboard gives it (QEMU's name for the key) and as xterm sends the key
// that the program must read it as (the harness's name), with the screen that it brings.
struct Step {
  const char* pcKey;
  const char* xtermKey;
  const char* screen;
};
constexpr Step kProgramTour[] = {
    {"", "", "the main menu"},
    {"1", "1", "the CRT menu"},
    {"alt-tab", "Alt-Tab", "the echo of Alt-Tab, 0 and 165"},
    {"shift-tab", "Tab", "the echo of Shift-Tab, a plain Tab under the kernel's default keymap"},
    {"f1", "F1", "the echo of F1, 0 and 59"},
    {"shift-f3", "Shift-F3", "the echo of Shift-F3, 0 and 86"},
    {"home", "Home", "the echo of Home, 0 and 71"},
    {"kp_1", "End", "the echo of the keypad's 1 without NumLock: End, 0 and 79"},
    {"alt-x", "Alt-x", "the echo of Alt-X, 0 and 45"},
    {"2", "2", "the window test: white on blue, LowVideo and HighVideo on cyan, blinking light green"},
    {"0", "0", "the main menu again"},
};
// Then "0" ends the program, and the initramfs' init powers the machine off.
constexpr const char* kLastKey = "0";

struct Mode {
  const char* name;
  Display display;
  int rows;
  bool sixBitDac;  // the adapter's DAC in text mode; the framebuffer has 8 bits a component
};
void PrintTo(const Mode& mode, std::ostream* out) { *out << mode.name; }

// The screens that the steps give in a pseudo-terminal of the console's size.
class PseudoTerminal {
 public:
  PseudoTerminal(const std::string& program, const std::string& argument, int rows,
                 const std::filesystem::path& directory) {
    harness::Options options;
    options.program = program;
    if (!argument.empty()) options.arguments = {argument};
    options.rows = rows;
    options.workingDirectory = directory;
    options.environment["KALVINOR_SPEAKER"] = "off";
    options.environment["KALVINOR_STATE"] = (directory / "state").string();
    session_ = std::make_unique<harness::Session>(options);
  }

  IntendedScreen After(const std::string& key, const std::string& shown) {
    if (!key.empty()) session_->Type(harness::KeyBytes(key));
    if (!shown.empty()) {
      EXPECT_TRUE(session_->WaitForText(shown)) << session_->Dump();
    }
    EXPECT_TRUE(session_->WaitQuiet()) << session_->Dump();
    return IntendedScreen::Of(session_->Screen());
  }

 private:
  std::unique_ptr<harness::Session> session_;
};

class LinuxConsoleTest : public testing::TestWithParam<Mode> {
 protected:
  void SetUp() override {
    const std::optional<std::filesystem::path> kernel = HostKernel();
    ASSERT_TRUE(kernel) << "no kernel in /boot: install linux-image-amd64";
    const std::filesystem::path initramfs = work_.path() / "initramfs.gz";
    const realterm::CommandResult made = realterm::Run({"bash", MAKE_INITRAMFS_PATH, initramfs.string(),
                                                        CRT_SCENE_DRIVER_PATH, "colours", "--", KALVINOR_PROGRAM_PATH},
                                                       realterm::CleanEnvironment(), harness::Duration(60'000));
    ASSERT_TRUE(made.finished && made.exitCode == 0) << "the initramfs was not made: " << made.output;
    pc_ = std::make_unique<VirtualPc>(*kernel, initramfs, GetParam().display, work_.path());
  }

  // Takes pictures until one shows the screen; on failure, keeps the last one beside the test.
  void ExpectShows(const IntendedScreen& intended, harness::Duration limit, const std::string& what) {
    const Palette palette = GetParam().sixBitDac ? SixBitDac(harness::kVgaPalette) : harness::kVgaPalette;
    std::string differences = "no picture";
    realterm::WaitUntil(
        [&] {
          const std::optional<realterm::Screenshot> picture = pc_->Screen();
          differences = picture ? Differences(*picture, intended, palette, glyphs_) : "the machine has gone";
          if (!differences.empty()) std::this_thread::sleep_for(kPictureInterval);
          return differences.empty();
        },
        limit);
    if (differences.empty()) return;
    const std::filesystem::path kept =
        std::filesystem::current_path() / ("linux_console_" + std::string(GetParam().name) + ".ppm");
    std::error_code ignored;
    std::filesystem::copy_file(work_.path() / "screen.ppm", kept, std::filesystem::copy_options::overwrite_existing,
                               ignored);
    ADD_FAILURE() << what << " does not show on the console (the last picture: " << kept << "):\n"
                  << differences << "\nthe serial line:\n"
                  << pc_->SerialLog();
  }

  test_support::TempDir work_{"lc"};
  std::unique_ptr<VirtualPc> pc_;
  GlyphBook glyphs_;
};

TEST_P(LinuxConsoleTest, ColoursAndKeysAsInAPseudoTerminal) {
  const int rows = GetParam().rows;
  PseudoTerminal table(CRT_SCENE_DRIVER_PATH, "colours", rows, work_.path());
  ExpectShows(table.After("", "AbAb"), kBootLimit, "the colour table");
  pc_->SendKey("spc");
  PseudoTerminal program(KALVINOR_PROGRAM_PATH, "", rows, work_.path());
  for (const Step& step : kProgramTour) {
    SCOPED_TRACE(step.screen);
    if (*step.pcKey != '\0') pc_->SendKey(step.pcKey);
    ExpectShows(program.After(step.xtermKey, step.pcKey[0] == '\0' ? "select..." : ""), kKeyLimit, step.screen);
    if (HasFailure()) return;
  }
  pc_->SendKey(kLastKey);
  EXPECT_TRUE(pc_->WaitPoweredOff(kKeyLimit)) << "the program did not end:\n" << pc_->SerialLog();
  EXPECT_NE(pc_->SerialLog().find("init: exit 0"), std::string::npos) << pc_->SerialLog();
}

INSTANTIATE_TEST_SUITE_P(Consoles, LinuxConsoleTest,
                         testing::Values(Mode{"VgaText", Display::kVgaText, 25, true},
                                         Mode{"Framebuffer", Display::kFramebuffer, 30, false}),
                         [](const testing::TestParamInfo<Mode>& mode) { return std::string(mode.param.name); });

}  // namespace
}  // namespace linuxconsole
