#include "platform/dos/files/dos_names.h"

#include <algorithm>
#include <array>

#include "platform/host/host_text.h"

namespace dos::files {

namespace {

constexpr std::size_t kNameLength = 8;
constexpr std::size_t kExtensionLength = 3;
// Beyond letters and digits, the characters that an 8.3 directory entry holds; every code from
// 128 on counts too, as the PC's code page 437.
constexpr std::string_view kShortNamePunctuation = "!#$%&'()-@^_`{}~";
constexpr char kReplacement = host::cp437::kMissingInName;
constexpr char kAliasMark = '~';
constexpr std::size_t kAliasStemLength = 6;
constexpr unsigned char kFirstHighCode = 0x80;
// How many names ahead the table of names taken is asked to fetch a slot.
constexpr std::size_t kSlotsAhead = 8;

constexpr bool AllowedInShortName(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= kFirstHighCode) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return kShortNamePunctuation.find(c) != std::string_view::npos;
}

// The capitals of code page 437's small letters from 128 on, as the PC's country table gives
// them: a letter whose capital the code page has gets it (é 130 -> É 144), the others lose their
// accent (â -> A); the rest are no small letters.
// clang-format off
constexpr std::array<unsigned char, 38> kHighCapitals = {
    0x80, 0x9A, 0x90, 'A',  0x8E, 'A',  0x8F, 0x80, 'E',  'E',  'E',  'I',  'I',
    'I',  0x8E, 0x8F, 0x90, 0x92, 0x92, 'O',  0x99, 'O',  'U',  'U',  'Y',  0x99,
    0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F, 'A',  'I',  'O',  'U',  0xA5, 0xA5,
};
// clang-format on

constexpr char CapitalOf(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (u >= kFirstHighCode && u < kFirstHighCode + kHighCapitals.size()) {
    return static_cast<char>(kHighCapitals[u - kFirstHighCode]);
  }
  return c;
}

// Both rules for each of the 256 codes, looked up for every character of every name that a
// directory holds.
constexpr std::size_t kCodes = 256;
template <class T>
constexpr std::array<T, kCodes> TableOf(T (*rule)(char)) {
  std::array<T, kCodes> table{};
  for (std::size_t code = 0; code < kCodes; ++code) table[code] = rule(static_cast<char>(code));
  return table;
}
constexpr std::array<bool, kCodes> kShortNameChars = TableOf(AllowedInShortName);
constexpr std::array<char, kCodes> kCapitals = TableOf(CapitalOf);

bool IsShortNameChar(char c) { return kShortNameChars[static_cast<unsigned char>(c)]; }
char UpperChar(char c) { return kCapitals[static_cast<unsigned char>(c)]; }

bool IsPartOf(std::string_view part, std::size_t maxLength) {
  return !part.empty() && part.size() <= maxLength && std::all_of(part.begin(), part.end(), IsShortNameChar);
}

// The characters of a long name's part that an alias keeps: blanks and dots dropped, characters
// that 8.3 names cannot hold replaced, letters upper-cased.
std::string UsableChars(std::string_view part) {
  std::string usable;
  for (const char c : part) {
    if (c == ' ' || c == '.') continue;
    usable += IsShortNameChar(c) ? UpperChar(c) : kReplacement;
  }
  return usable;
}

struct AliasParts {
  std::string stem;
  std::string extension;
};

// Leading dots belong to no part, and the extension is what follows the last dot after them; but a
// name that is an extension alone after its dots (".exe", "..exe") keeps it as its extension
// too, as a path splits it, so that a mask of "*.EXE" finds it: ".exe" -> "EXE~1.EXE". A
// longer one reads as a name (".bashrc" -> "BASHRC~1").
AliasParts AliasPartsOf(std::string_view hostName) {
  const std::size_t leadingDots = std::min(hostName.find_first_not_of('.'), hostName.size());
  hostName.remove_prefix(leadingDots);
  const std::size_t dot = hostName.rfind('.');
  AliasParts parts;
  if (dot == std::string_view::npos) {
    parts.stem = UsableChars(hostName);
    if (leadingDots > 0 && hostName.size() <= kExtensionLength) parts.extension = parts.stem;
  } else {
    parts.stem = UsableChars(hostName.substr(0, dot));
    parts.extension = UsableChars(hostName.substr(dot + 1)).substr(0, kExtensionLength);
  }
  if (parts.stem.empty()) parts.stem = std::string(1, kReplacement);
  return parts;
}

// "~" and the number take the place of the stem's last characters in the name's 8: a number of
// one digit leaves 6 of them, each further digit one fewer, and one of 7 digits none.
constexpr std::size_t kMostAliasDigits = kNameLength - 1;

std::size_t StemKeptWith(std::size_t digits) { return std::min(kAliasStemLength, kNameLength - 1 - digits); }

std::string AliasWithNumber(const AliasParts& parts, unsigned number) {
  const std::string digits = std::to_string(number);
  std::string alias = parts.stem.substr(0, StemKeptWith(digits.size())) + kAliasMark + digits;
  if (!parts.extension.empty()) alias += "." + parts.extension;
  return alias;
}

// The aliases that may collide are those of one digit count that keep the same characters of the
// stem and have the same extension: one run of numbers, keyed by the kept characters, "~", the
// digit count, "." and the extension (which holds no dot, so no two runs share a key).
std::string RunOf(const AliasParts& parts, std::size_t digits) {
  return parts.stem.substr(0, StemKeptWith(digits)) + kAliasMark + std::to_string(digits) + '.' + parts.extension;
}

// The first free alias of a name: each run of numbers takes up where it last stopped, so a name
// costs one try for each alias or short name that it must step over in its own run, never one for
// each alias made before it.
std::string NewAlias(const AliasParts& parts, std::uint32_t position, NameTable& taken, NameTable& lastNumberOf) {
  std::uint32_t firstNumber = 1;
  for (std::size_t digits = 1; digits <= kMostAliasDigits; ++digits, firstNumber *= 10) {
    const std::uint32_t lastNumber = firstNumber * 10 - 1;
    std::uint32_t& number = lastNumberOf.Insert(RunOf(parts, digits), firstNumber - 1).first;
    while (number < lastNumber) {
      std::string alias = AliasWithNumber(parts, ++number);
      if (taken.Insert(alias, position).second) return alias;
    }
  }
  return {};  // ten million aliases of one extension: no number is left, and the name shows as none
}

// A host name in the PC's characters, and whether every character came through as itself: a name
// that loses one on the way is no short name, and neither is one with bytes that are not UTF-8,
// which show as the characters of their values,, so that "bad", byte 0x80, "nam.exe" would
// otherwise take the short name of "bad\u00c7nam.exe". Most host names are ASCII, which passes as
// it is.
struct PcName {
  std::string text;
  bool whole = true;
};

PcName PcNameOf(std::string_view hostName) {
  if (std::all_of(hostName.begin(), hostName.end(),
                  [](char c) { return static_cast<unsigned char>(c) < kFirstHighCode; })) {
    return {std::string(hostName), true};
  }
  host::cp437::HostTextDecoder decoder(kReplacement);
  std::string text = decoder.Decode(hostName) + decoder.Finish();
  return {std::move(text), !decoder.Lossy() && !decoder.PassedBytes()};
}

// Fills one part of a search pattern from the mask, "*" filling the rest of the part with "?".
std::size_t FillPatternPart(std::string_view mask, std::size_t from, char* part, std::size_t length) {
  std::size_t i = from;
  std::size_t filled = 0;
  for (; i < mask.size() && mask[i] != '.'; ++i) {
    if (mask[i] == '*') {
      std::fill(part + filled, part + length, '?');
      filled = length;
    } else if (filled < length) {
      part[filled++] = UpperChar(mask[i]);
    }
  }
  return i;
}

}  // namespace

std::string UpperName(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(), UpperChar);
  return upper;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return UpperChar(x) == UpperChar(y); });
}

bool IsShortName(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return IsPartOf(name, kNameLength);
  return IsPartOf(name.substr(0, dot), kNameLength) && IsPartOf(name.substr(dot + 1), kExtensionLength);
}

std::vector<std::string> AssignOldNames(const std::vector<std::string>& sortedHostNames, NameTable* positions) {
  const std::size_t count = sortedHostNames.size();
  std::vector<std::string> oldNames(count);
  NameTable ownTable;
  NameTable& taken = positions != nullptr ? *positions : ownTable;
  taken.Reserve(count, count * kOldNameLength);
  std::vector<PcName> pcNames;
  pcNames.reserve(count);
  for (const std::string& hostName : sortedHostNames) pcNames.push_back(PcNameOf(hostName));
  // Short names first, so that no alias takes a name that a host file really has: their upper-case
  // forms made first, then entered in the same order, each one's slot asked of memory a few names
  // ahead, since the table of a directory of a million names is bigger than the processor's caches.
  std::vector<std::uint32_t> shortNames;
  for (std::size_t i = 0; i < count; ++i) {
    if (!pcNames[i].whole || !IsShortName(pcNames[i].text)) continue;
    oldNames[i] = UpperName(pcNames[i].text);
    shortNames.push_back(static_cast<std::uint32_t>(i));
  }
  for (std::size_t k = 0; k < shortNames.size(); ++k) {
    if (k + kSlotsAhead < shortNames.size()) taken.Prefetch(oldNames[shortNames[k + kSlotsAhead]]);
    std::string& upper = oldNames[shortNames[k]];
    if (!taken.Insert(upper, shortNames[k]).second) upper.clear();
  }
  // Names whose aliases could collide share one run of numbers, so that a directory of names with
  // one long prefix, or of names in many scripts whose stems differ only past the characters that
  // a longer number leaves, costs no more than one of distinct names.
  NameTable lastNumberOf;
  for (std::size_t i = 0; i < count; ++i) {
    if (oldNames[i].empty()) {
      oldNames[i] = NewAlias(AliasPartsOf(pcNames[i].text), static_cast<std::uint32_t>(i), taken, lastNumberOf);
    }
  }
  return oldNames;
}

SearchForm SearchFormOf(std::string_view oldName) {
  SearchForm form;
  form.fill(' ');
  if (oldName == "." || oldName == "..") {
    std::copy(oldName.begin(), oldName.end(), form.begin());
    return form;
  }
  const std::size_t dot = std::min(oldName.find('.'), oldName.size());
  const std::string_view name = oldName.substr(0, std::min(dot, kNameLength));
  std::transform(name.begin(), name.end(), form.begin(), UpperChar);
  if (dot < oldName.size()) {
    // Indexed within the extension's own length: GCC at -O3 loses the bound of the substr and
    // warns of a write past the form.
    const std::string_view extension = oldName.substr(dot + 1, kExtensionLength);
    for (std::size_t i = 0; i < extension.size() && i < kExtensionLength; ++i) {
      form[kNameLength + i] = UpperChar(extension[i]);
    }
  }
  return form;
}

SearchForm SearchPatternOf(std::string_view mask) {
  if (mask == "." || mask == "..") return SearchFormOf(mask);
  SearchForm pattern;
  pattern.fill(' ');
  const std::size_t end = FillPatternPart(mask, 0, pattern.data(), kNameLength);
  if (end < mask.size()) FillPatternPart(mask, end + 1, pattern.data() + kNameLength, kExtensionLength);
  return pattern;
}

bool MatchesPattern(const SearchForm& pattern, const SearchForm& name) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

}  // namespace dos::files
