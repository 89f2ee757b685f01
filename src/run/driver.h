// The driver: one run from the banner to the result file, in the order of a run.
#pragma once

#include "run/run_state.h"

// The stages, each ending the run through state.failed. run_stages runs them in
// order and stops after the first that fails; tests call it on a fresh state.
void start_up(RunState& state);
void open_input(RunState& state);
void hash_input(RunState& state);
void report_result(RunState& state);
void write_result_file(RunState& state);
void run_stages(RunState& state);

// The program: every stage on the run's one state, then end_program(0).
// The platform's start-up calls it once the argument vector stands ready.
[[noreturn]] void run_driver();
