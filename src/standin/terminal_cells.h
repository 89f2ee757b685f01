// How both stand-ins' terminal views show a screen cell: the PC's text
// attribute and the Win32 console's share one layout (foreground in bits 0 to
// 3, background in bits 4 to 7, blue in the lowest bit of each, intensity in
// the highest), so one place turns it into ANSI/VT colours and a character.
#pragma once

#include <string>

namespace standin {

// What the background's highest bit means: the PC's text modes blink with it
// (the BIOS's default), the Win32 console shows a bright background.
enum class BackgroundHighBit { blink, bright };

// "0;<foreground>;<background>" and ";5" for blinking: the parameters of one
// SGR sequence that sets every colour afresh.
inline std::string colour_parameters(unsigned attribute, BackgroundHighBit high_bit)
{
    // Blue, green, red in the attribute; red, green, blue in ANSI's numbers.
    auto ansi = [](unsigned colour) { return ((colour & 1) << 2) | (colour & 2) | ((colour & 4) >> 2); };
    const unsigned foreground = attribute & 0x0F;
    const unsigned background = (attribute >> 4) & 0x0F;
    const bool high = (background & 8) != 0;
    std::string text = "0;" + std::to_string((foreground & 8 ? 90 : 30) + ansi(foreground & 7)) + ";";
    text += std::to_string((high && high_bit == BackgroundHighBit::bright ? 100 : 40) + ansi(background & 7));
    if (high && high_bit == BackgroundHighBit::blink) text += ";5";
    return text;
}

// The character a cell shows: NUL as a blank, what is not printable ASCII as "?".
inline char shown_character(unsigned char byte)
{
    if (byte == 0) return ' ';
    return byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '?';
}

}  // namespace standin
