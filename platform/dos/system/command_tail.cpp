/*
 * Copies each word out of the tail, so the result doesn't depend on the viewed text.
 */
#include "platform/dos/system/command_tail.h"

namespace dos::system {

std::vector<std::string> SplitTail(std::string_view tail) {
  constexpr std::string_view kBlanks = " \t";
  std::vector<std::string> words;
  for (std::size_t start = tail.find_first_not_of(kBlanks); start != std::string_view::npos;) {
    // At the last word end is npos: substr clamps, and the next search ends the loop.
    const std::size_t end = tail.find_first_of(kBlanks, start);
    words.emplace_back(tail.substr(start, end - start));
    start = tail.find_first_not_of(kBlanks, end);
  }
  return words;
}

}  // namespace dos::system
