#pragma once
// The old system's file names: 8.3 names, the aliases that stand for other host names, and the
// 11-character form that directory search compares.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/files/name_table.h"

namespace dos::files {

// A name as the directory search compares it: 8 characters of name and 3 of extension, padded
// with blanks; "." and ".." keep their dots in the name part.
using SearchForm = std::array<char, 11>;

// The longest old-system name: 8 characters, a dot and 3 more.
inline constexpr std::size_t kOldNameLength = 12;

// A name in the PC's characters upper-cased: ASCII letters, and code page 437's small letters as
// the PC's country table upper-cases them (é -> É); every other byte kept.
std::string UpperName(std::string_view text);
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// True for a name in the PC's characters that 8.3 directory entries hold: 1 to 8 characters,
// optionally "." and 1 to 3 more, only characters such entries allow. Lower-case letters count
// (they are shown upper-cased).
bool IsShortName(std::string_view name);

// The old-system names of a directory's host names, in the order given (which must be host-name
// order, so that the result is the same for the same contents on every run), in code page 437.
// A host name that is a short name in the PC's characters shows upper-cased; any other name, and the later of two short
// names that differ only in case, gets an alias such as "LONGNA~1.TXT" that collides with no short name and no earlier
// alias. When `positions` is given, it receives each old-system name with its place in the list.
std::vector<std::string> AssignOldNames(const std::vector<std::string>& sortedHostNames,
                                        NameTable* positions = nullptr);

// The search form of an old-system name ("README.TXT" -> "README  TXT").
SearchForm SearchFormOf(std::string_view oldName);
// The search pattern of a mask's name part: "*" fills the rest of its part with "?", the name is
// cut at 8 and the extension at 3 characters, letters upper-cased.
SearchForm SearchPatternOf(std::string_view mask);
// "?" matches any character, a blank included; any other character only itself.
bool MatchesPattern(const SearchForm& pattern, const SearchForm& name);

}  // namespace dos::files
