/*
 * Decodes a player's name from bytes into code points and decides whether the board may show it.
 * CheckName walks the name with DecodeUtf8, hands each decoded code point to IsRefusedInName and
 * stops at the first fault; the tests for an empty or too long name follow the walk.
 * NameFaultMessage turns the outcome into a sentence. No state is kept between calls.
 */
#include "names.h"

#include <cstdio>
#include <iterator>

namespace {

struct Range {
  char32_t first;
  char32_t last;
};

// Control (Cc), format (Cf) and private-use (Co) characters, in order.
constexpr Range kRefused[] = {
    {0x0000, 0x001F},   {0x007F, 0x009F},   {0x00AD, 0x00AD},
    {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
    {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},
    {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},
    {0x2060, 0x2064},   {0x2066, 0x206F},   {0xE000, 0xF8FF},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0000, 0xE007F}, {0xF0000, 0x10FFFF},
};

}  // namespace

// *at must be below text.size(), since the lead byte is read without a check. On false, *at and
// *code_point keep their old values.
bool DecodeUtf8(std::string_view text, std::size_t* at, char32_t* code_point) {
  const auto byte = [&](std::size_t i) {
    return static_cast<unsigned char>(text[i]);
  };
  const std::size_t start = *at;
  const unsigned char lead = byte(start);
  std::size_t length = 0;
  char32_t value = 0;
  char32_t smallest = 0;
  if (lead < 0x80) {
    *code_point = lead;
    *at = start + 1;
    return true;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1Fu, smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0Fu, smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07u, smallest = 0x10000;
  } else {
    // Left here are 0x80 to 0xC1, which are continuation bytes or could start only an overlong
    // form, and 0xF5 up, which would pass U+10FFFF.
    return false;
  }
  if (text.size() - start < length) return false;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(start + i);
    if ((next & 0xC0u) != 0x80u) return false;
    // Six more bits per continuation byte: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    value = (value << 6) | (next & 0x3Fu);
  }
  // The lead byte cannot rule these out: E0 80 80 decodes to 0, below 0x800, and F4 90 80 80 to
  // 0x110000.
  if (value < smallest || value > 0x10FFFF ||
      (value >= 0xD800 && value <= 0xDFFF)) {
    return false;
  }
  *code_point = value;
  *at = start + length;
  return true;
}

bool IsRefusedInName(char32_t code_point) {
  for (const Range& range : kRefused) {
    // Relies on kRefused being sorted: for 0x41 the second range, from 0x7F, already ends the
    // search.
    if (code_point < range.first) return false;
    if (code_point <= range.last) return true;
  }
  return false;
}

NameCheck CheckName(std::string_view name) {
  NameCheck check;
  std::size_t at = 0;
  while (at < name.size()) {
    char32_t code_point = 0;
    if (!DecodeUtf8(name, &at, &code_point)) {
      check.fault = NameFault::kInvalidUtf8;
      return check;
    }
    if (IsRefusedInName(code_point)) {
      check.fault = NameFault::kForbidden;
      check.forbidden = code_point;
      return check;
    }
    ++check.code_points;
  }
  if (check.code_points == 0) {
    check.fault = NameFault::kEmpty;
  } else if (check.code_points > kNameMaxCodePoints) {
    check.fault = NameFault::kTooLong;
  }
  return check;
}

std::string NameFaultMessage(const NameCheck& check) {
  switch (check.fault) {
    case NameFault::kNone:
      return "";
    case NameFault::kInvalidUtf8:
      return "the name is not valid UTF-8";
    case NameFault::kEmpty:
      return "the name is empty";
    case NameFault::kTooLong:
      // The 20 is written out, so it has to change together with kNameMaxCodePoints.
      return "the name is longer than 20 characters";
    case NameFault::kForbidden: {
      char text[96];
      std::snprintf(text, sizeof text,
                    "the name holds U+%04X, a control, format or private-use "
                    "character",
                    static_cast<unsigned>(check.forbidden));
      return text;
    }
  }
  return "";
}
