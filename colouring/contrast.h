#pragma once

#include "colouring/cell_colorizer.h"

// How far apart two colours are in brightness, by the WCAG 2 formulas: what
// tells colours apart also for an eye that confuses their hues.

inline constexpr ColorRef colorRef(ColorRef red, ColorRef green, ColorRef blue)
{
    return red | (green << 8) | (blue << 16);
}

// 0 for black to 1 for white.
double relativeLuminance(ColorRef color);

// 1 (the same brightness) to 21 (black on white); symmetric.
double contrastRatio(ColorRef first, ColorRef second);
