#pragma once
// Finds where each control sequence and control string begins and ends in a byte stream (ECMA-48
// and the DEC extensions), in the states that terminals use: ground, escape, escape intermediate,
// CSI entry, parameter, intermediate and ignore, DCS entry, parameter, intermediate, pass-through
// and ignore, the OSC string and the SOS, PM and APC strings. CAN and SUB cancel a sequence; an
// Esc inside a string ends it as ST would and begins a sequence of its own. It hands its user
// whole sequences and keeps a fixed amount of each: a few dozen parameter bytes and intermediates,
// and of a string's body no more than its user asks for. The rest is skipped to the end, so that
// no input grows memory.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host/control_sequence.h"

namespace host {

// What opened a finished sequence.
enum class ControlKind : std::uint8_t {
  kEscape,  // Esc, intermediates and a final byte (Esc 7, Esc ( B, Esc and a letter)
  kCsi,     // CSI parameters, intermediates and a final byte
  kSs3,     // SS3 with parameters and a final byte, as terminals send keys (Options::ss3Parameters)
  kDcs,     // DCS parameters, intermediates, a final byte and a body, up to ST
  kOsc,     // a body up to ST or BEL
  kSos,
  kPm,
  kApc,
};

// The byte that follows Esc to open a sequence or string of the kind (the 7-bit form of its C1
// introducer): '[' for CSI, 'P' for DCS, ... ; 0 for an escape sequence.
char IntroducerOf(ControlKind kind);

// A finished sequence. Its views last until the framer takes its next byte.
struct ControlSequence {
  ControlKind kind = ControlKind::kEscape;
  std::string_view parameters;     // CSI and DCS: the parameter bytes, a private marker first
  std::string_view intermediates;  // Esc, CSI and DCS
  char final = 0;                  // Esc, CSI and DCS: the final byte
  std::string_view body;           // the strings' content, as much of it as is kept
  bool truncated = false;          // more parameters, intermediates or body came than are kept

  // The parameters read into fields and sub-fields (control_sequence.h).
  ControlParameters Fields() const { return ControlParameters::Read(parameters); }
  bool IsString() const {
    return kind != ControlKind::kEscape && kind != ControlKind::kCsi && kind != ControlKind::kSs3;
  }
};

class ControlFramer {
 public:
  struct Options {
    // Bytes 0x80 to 0x9F outside a UTF-8 character act as C1 controls (0x9B is CSI, 0x90 DCS,
    // 0x9C ST, which ends only a string that a C1 byte opened: in one opened by Esc they are its
    // text). Off, they are text, as a UTF-8 terminal's replies have them.
    bool eightBitControls = false;
    // How much of a string's body is kept; the rest is skipped up to its end.
    std::size_t bodyLimit = 0;
    // Esc O (SS3) takes parameters and a final byte as CSI does, as keys come (Esc O 5 P);
    // otherwise it is an escape sequence of its own.
    bool ss3Parameters = false;
  };

  // What one byte did.
  enum class Step : std::uint8_t {
    kText,      // no part of a sequence: text, to be shown or decoded by the user
    kControl,   // a C0 control (or a C1 control that opens nothing), executed where it comes,
                // also inside a sequence, which goes on
    kOpen,      // taken into a sequence or string that is still open
    kSequence,  // ended a sequence or a string: sequence() has it
    kDropped,   // taken with nothing to give: CAN or SUB cancelling a sequence, DEL inside one,
                // the backslash that completes an ST
  };

  // Where the framer is: ground, inside a sequence, or inside a string.
  enum class Place : std::uint8_t { kGround, kSequence, kString };

  ControlFramer() = default;
  explicit ControlFramer(Options options) : options_(options) {}

  Step Feed(std::uint8_t byte);
  const ControlSequence& sequence() const { return done_; }

  Place place() const;
  // The kind of the string or sequence being read (Esc until an introducer is known).
  ControlKind OpenKind() const { return kind_; }
  // Inside a sequence: the parameter and intermediate bytes taken so far, as far as kept.
  std::string_view OpenParameters() const { return {parameters_.data(), parameterCount_}; }
  std::string_view OpenIntermediates() const { return {intermediates_.data(), intermediateCount_}; }
  // More of the open sequence came than is kept.
  bool Overflowed() const { return overflowed_; }
  // Whatever is open is forgotten; the next byte is read from the ground state.
  void Reset();

  // The bound on parameter bytes kept, and on intermediates.
  static constexpr std::size_t kMaxParameterBytes = 64;
  static constexpr std::size_t kMaxIntermediates = 4;

 private:
  enum class State : std::uint8_t {
    kGround,
    kEscape,
    kEscapeIntermediate,
    kCsiEntry,
    kCsiParameter,
    kCsiIntermediate,
    kCsiIgnore,
    kDcsEntry,
    kDcsParameter,
    kDcsIntermediate,
    kDcsPassThrough,
    kDcsIgnore,
    kString,       // OSC, SOS, PM, APC
    kStringEnded,  // a string just ended by Esc: a backslash completes ST
  };

  Step Ground(std::uint8_t byte);
  Step C1(std::uint8_t byte);
  Step Escape(std::uint8_t byte);
  Step Csi(std::uint8_t byte);
  Step Dcs(std::uint8_t byte);
  void Collect(std::uint8_t byte, const std::array<State, 4>& states);
  Step InString(std::uint8_t byte);
  Step Introduce(char sevenBit);
  void Begin(State state, ControlKind kind);
  void AddParameter(char byte);
  void AddIntermediate(char byte);
  void AddBody(char byte);
  Step Finish(char final);
  Step FinishString();
  Step EndByEscape();

  Options options_;
  State state_ = State::kGround;
  ControlKind kind_ = ControlKind::kEscape;
  std::array<char, kMaxParameterBytes> parameters_{};
  std::size_t parameterCount_ = 0;
  std::array<char, kMaxIntermediates> intermediates_{};
  std::size_t intermediateCount_ = 0;
  char final_ = 0;
  std::string body_;
  bool overflowed_ = false;
  bool openedByC1_ = false;    // an 8-bit ST ends only a string that an 8-bit introducer opened
  int utf8Continuations_ = 0;  // in ground: continuation bytes still due to the character begun
  ControlSequence done_;
  std::array<char, kMaxParameterBytes> doneParameters_{};
  std::array<char, kMaxIntermediates> doneIntermediates_{};
  std::string doneBody_;
};

}  // namespace host
