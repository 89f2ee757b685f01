# The tests as one package, run from the project root as
# "python3 -m tests.<folder>.<module>"; a regular package, so that no other
# "tests" on the path can stand in for it.
