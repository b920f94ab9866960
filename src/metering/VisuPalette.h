// Colour palettes of the spectral displays: text files of "red green blue" lines in the meter
// preset folder ("Visualization/<name>.pal"), spread over a table of COLORREF values (red in the
// low byte), and the colour blends of the meter painters. Main thread.
#pragma once

#include <cstdint>
#include <string>

namespace halmora
{
// COLORREF of the three bytes.
constexpr uint32_t VisuRgb(uint32_t red, uint32_t green, uint32_t blue)
{
    return (red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16);
}

// Line i of the text goes to entry (int)(i x step), the entries since the previous line's taking
// its colour; when the lines end before the table does, the last colour is repeated at the
// positions of the following line numbers (the entries between them stay 0). Lines end at the
// first empty one. False for a step outside 0.1 … 10 (the table then untouched).
bool VisuReadPalette(const std::string& text, uint32_t* colours, int32_t count, float step);
// The palette file of that name and extension ("pal" when empty) from the meter preset folder.
// A missing file gives the grey ramp (entry i = min(i, 255) in every byte) and false; false
// without a name or for a step outside 0.1 … 10.
bool VisuLoadPalette(const char* name, uint32_t* colours, int32_t count, float step, const char* extension);

// Each byte from + (to − from) x t, t clamped to [0, 1].
uint32_t VisuBlendColour(float t, uint32_t from, uint32_t to);
uint32_t VisuGreyRamp(float t);
} // namespace halmora
