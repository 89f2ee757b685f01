// The cursor rules of screen mode, one model for both sides (console.cpp of
// each): CR to the left edge, LF to the next row, a run of cells up to the
// right edge, a wrap there, and the wrap deferred on the last row. What a new
// row does at the bottom (scroll the screen, move the console window) and how
// cells are stored is the side's own, behind the Cursor it passes in:
//
//   std::uint32_t columns() const;    the row's width
//   std::uint32_t column() const;     the cursor's column
//   void put_cells(const char* bytes, std::uint32_t count);
//                                     cells at the cursor, which moves right by
//                                     count (never past the right edge)
//   void carriage_return();           to the left edge of the row
//   void new_row();                   to the left edge of the next row
//   bool on_last_row() const;         whether new_row would move or scroll
//   void wait_on_last_column();       the cursor back onto the last column
#pragma once

#include <cstdint>

namespace platform {

// Shows the bytes; owed says a wrap is still owed from the output before.
// Returns whether the output leaves one owed: it filled the last row up to the
// right edge, and the cursor waits on that row's last column.
template <typename Cursor>
bool show_screen_text(Cursor& cursor, const char* bytes, std::uint32_t length, bool owed)
{
    for (std::uint32_t i = 0; i < length;) {
        if (owed) {
            cursor.new_row();
            owed = false;
        }
        if (bytes[i] == '\r') {
            cursor.carriage_return();
            ++i;
            continue;
        }
        if (bytes[i] == '\n') {
            cursor.new_row();
            ++i;
            continue;
        }
        const std::uint32_t room = cursor.column() < cursor.columns() ? cursor.columns() - cursor.column() : 0;
        std::uint32_t run = 0;
        while (run < room && i + run < length && bytes[i + run] != '\r' && bytes[i + run] != '\n') ++run;
        cursor.put_cells(bytes + i, run);
        i += run;
        if (run == room) {
            if (cursor.on_last_row()) {
                cursor.wait_on_last_column();
                owed = true;
            } else {
                cursor.new_row();
            }
        }
    }
    return owed;
}

}  // namespace platform
