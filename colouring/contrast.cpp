/*
 * Turns each byte of a ColorRef into linear light and weights the three into WCAG relative
 * luminance, from which two colours give a contrast ratio.
 */
#include "colouring/contrast.h"

#include <algorithm>
#include <cmath>

namespace {

double linearChannel(ColorRef value)
{
    const double c = double(value & 0xff) / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

double relativeLuminance(ColorRef color)
{
    // Shifting brings green, then blue, into the low byte that linearChannel reads.
    return 0.2126 * linearChannel(color) + 0.7152 * linearChannel(color >> 8) + 0.0722 * linearChannel(color >> 16);
}

double contrastRatio(ColorRef first, ColorRef second)
{
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}
