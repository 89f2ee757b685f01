// Shows the console model on the terminal behind standard output, as a console
// window would show it, without touching what the terminal showed before the run.
#pragma once

#include "standin/win32/console_model.h"

namespace standin {

// From now on the model's rows appear on the terminal, the first of them on the
// line where the terminal's cursor stands; later rows take fresh lines below.
void view_start(const ConsoleModel& model);
// Draws whatever changed since the last call and puts the terminal's cursor
// where the model's is.
void view_refresh(const ConsoleModel& model);
// The buffer's whole rows moved up by that many: the terminal scrolls alike,
// so that the rows that left the buffer stay in the terminal's history.
void view_content_moved_up(int rows);

}  // namespace standin
