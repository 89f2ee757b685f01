"""What the Python runners share: the report line and folder checks
(support), the programs' texts (expected), the end-to-end table (cases), the
third-party DOS files (dos_files), the run and result of every session (runs)
and the sessions themselves: DOSBox, FreeDOS, Wine, HX on either DOS."""
