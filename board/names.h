// A player's name on the board: 1 to 20 Unicode code points of valid UTF-8,
// none of them a control, format or private-use character, so that a name
// cannot hide, reorder or fake the text around it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

constexpr std::size_t kNameMaxCodePoints = 20;

enum class NameFault {
  kNone,
  kInvalidUtf8,
  kEmpty,
  kTooLong,
  kForbidden,  // a control, format or private-use character
};

struct NameCheck {
  NameFault fault = NameFault::kNone;
  std::size_t code_points = 0;  // counted up to the fault
  char32_t forbidden = 0;       // the character refused, for kForbidden
};

NameCheck CheckName(std::string_view name);
// One line for the player: what is wrong with the name.
std::string NameFaultMessage(const NameCheck& check);

// Decodes one code point of strict UTF-8 at text[*at] and moves *at past it:
// no overlong forms, no surrogates, nothing past U+10FFFF. false on a fault.
bool DecodeUtf8(std::string_view text, std::size_t* at, char32_t* code_point);
// Cc, Cf or Co: the characters a name may not hold.
bool IsRefusedInName(char32_t code_point);
