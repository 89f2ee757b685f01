// Argument splitting; the rules are in command_split.h.
#include "platform/dos/command_split.h"

namespace dos {

// Scans from the cursor to the end of one argument, tracking which quote is open, and stores where
// it stopped so that repeated calls walk the whole text. The caller's buffer is reused, so each
// call overwrites the argument before it.
bool next_argument(SplitCursor& cursor, Bytes& argument, bool& quoted)
{
    const char* text = cursor.text;
    std::uint32_t at = cursor.position;
    while (at < cursor.length && is_white_space(text[at])) ++at;
    if (at == cursor.length) {
        cursor.position = at;
        return false;
    }
    argument.clear();
    quoted = false;
    // After a NUL byte the argument runs on by the same rules, but keeps no more bytes.
    bool cut = false;
    auto keep = [&](char byte) {
        if (byte == 0) cut = true;
        if (!cut) argument.append_byte(byte);
    };
    const std::uint32_t start = at;
    char open_quote = 0;
    while (at < cursor.length) {
        char byte = text[at];
        // Tested before the quote cases, so an escaped quote neither opens nor closes, even inside
        // quotes. Other backslashes are kept.
        if (byte == '\\' && at + 1 < cursor.length && (text[at + 1] == '"' || text[at + 1] == '\'')) {
            keep(text[at + 1]);
            at += 2;
        } else if (open_quote != 0) {
            if (byte == open_quote) {
                open_quote = 0;
            } else {
                keep(byte);
            }
            ++at;
        } else if (byte == '"' || (byte == '\'' && at == start)) {
            open_quote = byte;
            quoted = true;
            ++at;
        } else if (is_white_space(byte)) {
            break;
        } else {
            keep(byte);
            ++at;
        }
    }
    // An unclosed quote runs to the end of the text and still yields an argument.
    cursor.position = at;
    return true;
}

}  // namespace dos
