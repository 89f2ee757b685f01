// The cell colours of both stand-ins' terminal views (standin/terminal_cells.h):
// the attribute's blue-green-red order turned into ANSI's, intensity as the
// bright colours, and the background's high bit as each platform shows it.
#include <gtest/gtest.h>

#include "standin/terminal_cells.h"

namespace {

struct ColourCase {
    unsigned attribute;
    const char* pc;       // blinks with the background's high bit
    const char* console;  // a bright background instead
};

TEST(TerminalCells, AttributesAsAnsiColours)
{
    const ColourCase cases[] = {
        {0x07, "0;37;40", "0;37;40"},        // light grey on black
        {0x01, "0;34;40", "0;34;40"},        // blue
        {0x04, "0;31;40", "0;31;40"},        // red
        {0x0E, "0;93;40", "0;93;40"},        // yellow: brown and intensity
        {0x1F, "0;97;44", "0;97;44"},        // bright white on blue
        {0x60, "0;30;43", "0;30;43"},        // black on brown
        {0x9F, "0;97;44;5", "0;97;104"},     // the high bit on a blue background
        {0xF0, "0;30;47;5", "0;30;107"},
    };
    for (const ColourCase& c : cases) {
        EXPECT_EQ(standin::colour_parameters(c.attribute, standin::BackgroundHighBit::blink), c.pc) << c.attribute;
        EXPECT_EQ(standin::colour_parameters(c.attribute, standin::BackgroundHighBit::bright), c.console)
            << c.attribute;
    }
    EXPECT_EQ(standin::shown_character(0), ' ');
    EXPECT_EQ(standin::shown_character('A'), 'A');
    EXPECT_EQ(standin::shown_character(0x7F), '?');
    EXPECT_EQ(standin::shown_character(0xDB), '?');
}

}  // namespace
