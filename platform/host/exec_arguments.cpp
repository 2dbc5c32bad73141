/*
 * Collects the address of each text's own buffer, without copying, into a null-terminated list.
 */
#include "platform/host/exec_arguments.h"

namespace host {

std::vector<char*> ExecVector(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace host
