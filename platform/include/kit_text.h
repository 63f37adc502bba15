// Colours, fonts and texts. Called by presentation/texts.cpp. Texts are UTF-8.
#pragma once

#include <cstdint>

using Colour = std::uint32_t;     // from MakeColor, in the kit's pixel order
using FontHandle = std::int32_t;  // -1: no font

// Before StartKit: every character the game's texts will use (UTF-8, in any
// order, repeats allowed), so that the face chosen for the fonts has them
// all. A character missing from the face is logged when first drawn.
int SetTextCharacters(const char* text);
Colour MakeColor(int red, int green, int blue);
// face null or "" means the default Japanese Gothic face; size -1 means 16,
// thickness -1 means 6 (weight = thickness x 100). -1 when no font can be made.
FontHandle CreateFontToHandle(const char* face, int size, int thickness,
                              int type, int charset, int edge_size,
                              int italic, FontHandle reuse);
// The default 16-pixel font; (x, y) is the top-left of the first cell.
int DrawTextPlain(int x, int y, const char* text, Colour colour,
                  Colour edge_colour);
// printf-style into 2048 bytes, except that "%.Nf" rounds exact halves away
// from zero; NaN is written "nan", infinities "inf" and "-inf".
int DrawTextFormatted(int x, int y, Colour colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int DrawTextWithFont(int x, int y, const char* text, Colour colour,
                     FontHandle font, Colour edge_colour, int vertical);
