#pragma once
// A child's terminal output as the old system's console driver showed it: text in code page 437
// at the cursor, tabs to the next multiple of 8 columns, and the control sequences of the terminal
// type that the child is given (child_terminal_type.h describes them to it): cursor position and
// moves, lines inserted and deleted, erase in line and display, graphic renditions (colours,
// intensity, blink, reverse: graphic_rendition.h), save and restore of the cursor, and the report
// of the cursor's position. Other sequences are taken whole and shown as nothing.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/system/graphic_rendition.h"
#include "platform/host/control_framer.h"

namespace dos::system {

class ChildConsole {
 public:
  // Text goes to `showText`, which writes it at the cursor in the current text attribute; the
  // facility's cursor, window and attribute carry out the rest.
  explicit ChildConsole(std::function<void(std::string_view)> showText);
  // Gives the text attribute back as it was before the child.
  ~ChildConsole();
  ChildConsole(const ChildConsole&) = delete;
  ChildConsole& operator=(const ChildConsole&) = delete;

  // Shows a piece of output in code page 437; a sequence split between pieces is completed by the
  // next. Returns what the console answers the child (a cursor position report), usually nothing.
  std::string Show(std::string_view text);

 private:
  void Flush();
  void Tab();
  void Act(const host::ControlSequence& sequence);
  void Control(char final, const host::ControlParameters& parameters);
  void SaveCursor();
  void RestoreCursor();
  void EraseInDisplay(int mode);
  void EraseInLine(int mode);
  int Parameter(std::size_t index, int byDefault) const;

  std::function<void(std::string_view)> showText_;
  std::uint8_t attributeBefore_;
  host::ControlFramer framer_;
  std::string run_;
  std::string answer_;
  std::vector<int> values_;  // the first sub-field of each field
  std::uint8_t savedColumn_ = 1, savedRow_ = 1;
  Rendition rendition_;
};

}  // namespace dos::system
