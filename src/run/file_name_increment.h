// The next name for a result file whose name is taken: OUT.TXT, OUU.TXT, ...
#pragma once

#include "text/text.h"

extern Text candidate_name;

// Advances candidate_name in place, keeping its length, or empties it when
// no further name exists.
void increment_file_name();
