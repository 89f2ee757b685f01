"""The documents that copy what the code says, held against the code:

- docs/faults.md's table of faults at the seam against the rows of
  tests/faults/seam_cases.py (every row named, with its programs, the switches
  it sets and the figures of the read-error and memory rows);
- the import table of docs/platforms.md against tools/pe/check_form.py;
- the loader's table of return codes in docs/platforms.md, and the loader's
  lines with their codes in the manual, against src/loader/dos/loader.asm;
- the manual's width (a line of 80 columns leaves an empty row after it when
  DOS's TYPE shows it).

Run from the project's root: python3 -m tests.docs.docs_test
"""
import ast
import fnmatch
import os
import re
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def read(*parts):
    with open(os.path.join(ROOT, *parts), encoding="utf-8") as f:
        return f.read()


def section(text, heading):
    """The lines of a markdown section, from its heading to the next of its level."""
    level = heading.split(" ", 1)[0]
    lines = text.split("\n")
    start = lines.index(heading)
    end = next((i for i in range(start + 1, len(lines))
                if lines[i].startswith("#") and lines[i].split(" ", 1)[0] in ("#", level)), len(lines))
    return lines[start + 1:end]


def table_rows(lines, header_start):
    """The cells of the first table whose header row starts with header_start."""
    start = next(i for i, line in enumerate(lines) if line.startswith(header_start))
    rows = []
    for line in lines[start + 2:]:
        if not line.startswith("|"):
            break
        rows.append([cell.strip() for cell in split_cells(line)])
    return rows


def split_cells(line):
    """A table row's cells; a | inside backticks belongs to its cell."""
    cells, cell, quoted = [], "", False
    for ch in line.strip()[1:-1]:
        if ch == "`":
            quoted = not quoted
        if ch == "|" and not quoted:
            cells.append(cell)
            cell = ""
        else:
            cell += ch
    return cells + [cell]


def quoted(cell):
    return re.findall(r"`([^`]*)`", cell)


# ---------------------------------------------------------------------------
# docs/faults.md against tests/faults/seam_cases.py

def seam_cases():
    from tests.faults import seam_cases as module
    return module


def expand_row_names(names):
    """Row names as the table writes them: `input-is-a-fifo`, `-socket` (the first
    name's stem with another end), `...-name-taken` (the name before, longer),
    `read-error-at-*` (a pattern)."""
    full = []
    for name in names:
        if name.startswith("...") and full:
            full.append(full[-1] + name[3:])
        elif name.startswith("-") and full:
            first = full[0]
            # `-125-` in `input-name-of-124-characters`, `-socket` in `input-is-a-fifo`
            if name.endswith("-"):
                stem = re.match(r"(.*?-)\d+-", first)
                full.append(stem.group(1) + name[1:] + first[stem.end():])
            else:
                full.append(first[:first.rindex("-")] + name)
        else:
            full.append(name)
    return full


PROGRAM_MARKS = {"both": ("win", "dos"), "windigest": ("win",), "dosdigest": ("dos",)}


def named_rows(cell):
    """(names, programs) for each group of row names in a row cell: the names
    before a mark "(both)", "(windigest)" or "(dosdigest)" run on those; a group
    without a mark names rows of another check."""
    groups = []
    for part in re.split(r"(\((?:both|windigest|dosdigest)\))", cell):
        mark = re.fullmatch(r"\((both|windigest|dosdigest)\)", part)
        if mark and groups:
            groups[-1] = (groups[-1][0], PROGRAM_MARKS[mark.group(1)])
        else:
            names = [n for n in quoted(part) if re.fullmatch(r"[a-z0-9.*-]+", n) and "-" in n]
            groups.append((expand_row_names(names), None))
    return [g for g in groups if g[0]]


def figures(text):
    """The numbers of a text, thousands separators dropped."""
    return [int(n.replace(",", "")) for n in re.findall(r"\d[\d,]*\d|\d", text)]


def defined_in_tests(name):
    """Whether a row name is written as a string somewhere in tests/."""
    needle = '"%s' % name
    for folder, _, files in os.walk(os.path.join(ROOT, "tests")):
        for file in files:
            if file.endswith((".py", ".txt", ".cpp")):
                with open(os.path.join(folder, file), encoding="utf-8", errors="replace") as f:
                    if needle in f.read():
                        return True
    return False


class FaultsPageMatchesSeamRows(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.module = seam_cases()
        cls.cases = {case.name: case for case in cls.module.CASES}
        cls.rows = table_rows(section(read("docs", "faults.md"), "## Faults at the seam"), "| fault |")

    def row_of(self, name):
        for fault, how, what, rows in self.rows:
            if any(fnmatch.fnmatch(name, n) for names, _ in named_rows(rows) for n in names):
                return fault, how, what, rows
        self.fail("no row of docs/faults.md names %s" % name)

    def test_every_row_is_named_with_its_programs(self):
        for name, case in self.cases.items():
            programs = [p for fault, how, what, rows in self.rows for names, p in named_rows(rows)
                        if any(fnmatch.fnmatch(name, n) for n in names)]
            with self.subTest(row=name):
                self.assertIn(tuple(case.flavours), programs)

    def test_every_named_row_exists(self):
        for fault, how, what, rows in self.rows:
            for names, programs in named_rows(rows):
                for name in names:
                    with self.subTest(name=name):
                        if programs is None:
                            # A row of another check: it must be written in tests/.
                            self.assertTrue(defined_in_tests(name), "no row %s in tests/" % name)
                            continue
                        matching = [c for n, c in self.cases.items() if fnmatch.fnmatch(n, name)]
                        self.assertTrue(matching, "no row %s in seam_cases.py" % name)
                        for case in matching:
                            self.assertEqual(tuple(case.flavours), programs, case.name)

    def test_switches_are_the_rows_own(self):
        for fault, how, what, rows in self.rows:
            names = [n for names, p in named_rows(rows) if p for n in names]
            cases = [c for n, c in self.cases.items() if any(fnmatch.fnmatch(n, m) for m in names)]
            env = {}
            for case in cases:
                for flavour_env in case.env.values():
                    for key, value in flavour_env.items():
                        env.setdefault(key, set()).add(value)
            for switch in re.findall(r"`((?:WINDIGEST|DOSDIGEST)_[A-Z_]+)(?:=(\d+))?`", how):
                key, value = switch
                with self.subTest(fault=fault[:40], switch=key):
                    self.assertIn(key, env, "no row of %s sets it" % names)
                    if value:
                        self.assertIn(value, env[key])

    def test_read_error_figures(self):
        before = self.module.DOS_HASHED_BEFORE
        fault, how, what, rows = self.row_of("read-error-at-0")
        offsets_text, size_text = fault.split(" of a ")
        self.assertEqual(figures(offsets_text), sorted(before))
        self.assertEqual(figures(size_text), [len(self.module.PASS_DATA)])
        dos_part = re.search(r"dosdigest: [^:]*: (.*?)\); ", what).group(1)
        dos_part = re.sub(r"\([^()]*\)", "", dos_part)
        self.assertEqual(figures(dos_part), [before[offset] for offset in sorted(before)])
        self.assertEqual(sorted(n for n in self.cases if n.startswith("read-error-at-")),
                         sorted("read-error-at-%d" % offset for offset in before))

    def test_memory_limit_figures(self):
        limits = {int(n.rsplit("-", 1)[1]): case for n, case in self.cases.items() if n.startswith("memory-limit-")}
        fault, how, what, rows = self.row_of("memory-limit-0")
        self.assertEqual(figures(how), [min(limits), max(limits)])
        stopped = sorted(limit for limit, case in limits.items() if case.expected_returncode("dos") == 1)
        ran = sorted(limit for limit, case in limits.items() if case.expected_returncode("dos") == 0)
        below = re.search(r"below the (\d+) bytes[^(]*\(([\d, ]+)\)", what)
        above = re.search(r"from (\d+) on \(([\d, ]+)\)", what)
        self.assertEqual([int(below.group(1))] + figures(below.group(2)), [self.module.ARGUMENT_MEMORY] + stopped)
        self.assertEqual([int(above.group(1))] + figures(above.group(2)), [self.module.ARGUMENT_MEMORY] + ran)
        self.assertEqual(min(ran), self.module.ARGUMENT_MEMORY)


# ---------------------------------------------------------------------------
# The import table against tools/pe/check_form.py

def form_check_imports():
    tree = ast.parse(read("tools", "pe", "check_form.py"))
    for node in tree.body:
        if isinstance(node, ast.Assign) and any(getattr(t, "id", None) == "IMPORTS" for t in node.targets):
            return {dll: set(names) for dll, names in ast.literal_eval(node.value).items()}
    raise AssertionError("no IMPORTS in tools/pe/check_form.py")


class ImportTableMatchesFormCheck(unittest.TestCase):
    def test_same_functions_of_the_same_dlls(self):
        rows = table_rows(section(read("docs", "platforms.md"), "## windigest.exe"), "| DLL |")
        documented = {dll.lower(): quoted(functions) for dll, functions in rows}
        for dll, functions in documented.items():
            self.assertEqual(len(functions), len(set(functions)), "%s lists a function twice" % dll)
        self.assertEqual({dll: set(f) for dll, f in documented.items()}, form_check_imports())


# ---------------------------------------------------------------------------
# The loader's codes and lines against src/loader/dos/loader.asm

# Texts that every line shares, or that are no line's reason.
NOT_REASONS = {"t_load_error", "t_colon", "t_crlf", "t_path_name", "t_section_names", "t_close_paren"}


def nasm_string(operands):
    """The bytes of a db line's operands up to a 0 or a 13: quoted parts and numbers."""
    text = ""
    for part in re.findall(r"'[^']*'|\"[^\"]*\"|[^,\s]+", operands):
        if part[0] in "'\"":
            text += part[1:-1]
        else:
            value = int(part[:-1], 16) if part.lower().endswith("h") else int(part)
            if value in (0, 13):
                break
            text += chr(value)
    return text


def without_comment(line):
    """A NASM line without its comment: a ";" outside quotes starts one."""
    quote = None
    for i, ch in enumerate(line):
        if quote:
            quote = None if ch == quote else quote
        elif ch in "'\"":
            quote = ch
        elif ch == ";":
            return line[:i].rstrip()
    return line.rstrip()


def loader_reasons():
    """{text: return code} for every reason the loader prints: a text's code is
    the RC_ named nearest before it in its block (a block runs from a label to
    the next), else after it there, else the code where the first jump after it
    leads. A jump leads to the RC_ of its target's block; a block that leaves
    its routine with the carry set (stc, ret: a check that hands its reason
    back in SI) leads, at every call of that routine, to where the first jump
    after the call goes, and all its calls must agree."""
    lines = [without_comment(line) for line in read("src", "loader", "dos", "loader.asm").split("\n")]
    codes = {}
    texts = {}
    for line in lines:
        equ = re.match(r"\s*(RC_\w+)\s+equ\s+(\d+)\s*$", line, re.I)
        if equ:
            codes[equ.group(1)] = int(equ.group(2))
        db = re.match(r"(t_\w+)\s+db\s+(.*)", line)
        if db:
            texts[db.group(1)] = nasm_string(db.group(2))

    label = re.compile(r"^(\.?\w+):")
    blocks = {}  # line index -> (start, end) of its block
    starts = [i for i, line in enumerate(lines) if label.match(line)] + [len(lines)]
    named = {}
    scope = ""
    for start, end in zip(starts, starts[1:]):
        name = label.match(lines[start]).group(1)
        if not name.startswith("."):
            scope = name
        named[scope + name if name.startswith(".") else name] = (start, end, scope)
        for i in range(start, end):
            blocks[i] = (start, end, scope)

    def rc_in(a, b, nearest_last=False):
        found = [m for i in range(a, b) for m in re.findall(r"\bRC_\w+", lines[i])]
        if not found:
            return None
        return codes[found[-1] if nearest_last else found[0]]

    jump_line = re.compile(r"\bj\w+\s+(\.?\w+)\s*$")

    def first_jump(a, b, scope):
        """The target of the first jump in lines a to b, its local name made whole."""
        jump = next((jump_line.search(lines[j]) for j in range(a, b) if jump_line.search(lines[j])), None)
        if jump is None:
            return None
        target = jump.group(1)
        return scope + target if target.startswith(".") else target

    def code_at(target, seen=()):
        if target in seen or target not in named:
            return None
        start, end, scope = named[target]
        code = rc_in(start, end)
        if code is not None:
            return code
        body = [lines[i].split() for i in range(start + 1, end) if lines[i].strip()]
        if body[-2:] == [["stc"], ["ret"]]:
            calls = [i for i, line in enumerate(lines) if re.match(r"\s+call\s+%s\s*$" % scope, line)]
            found = {code_at(first_jump(i + 1, len(lines), blocks[i][2]), seen + (target,)) for i in calls}
            return found.pop() if len(found) == 1 else None
        return None

    reasons = {}
    for i, line in enumerate(lines):
        for name in re.findall(r"\bmov\s+(?:si|dx),\s*(t_\w+)\s*$", line):
            if name in NOT_REASONS or name not in texts or i not in blocks:
                continue
            start, end, scope = blocks[i]
            code = rc_in(start, i, nearest_last=True) or rc_in(i, end)
            if code is None:
                code = code_at(first_jump(i, end, scope))
            reasons[texts[name]] = code
    return reasons, set(codes.values())


def reason_codes_of(line_text, reasons):
    """The codes of the loader's reasons that a documented line holds."""
    return {code for text, code in reasons.items() if text in line_text}


class LoaderCodesMatchLoader(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.reasons, cls.codes = loader_reasons()

    def test_the_loader_is_read(self):
        # Each reason found, with the code it leaves with: a reader that found
        # none would let every table pass.
        self.assertGreaterEqual(len(self.reasons), 10)
        self.assertTrue(all(self.reasons.values()))

    def test_platforms_table(self):
        rows = table_rows(section(read("docs", "platforms.md"), "## The loader"), "| code |")
        self.assertEqual({int(code) for code, _, _ in rows}, self.codes)
        for text, code in self.reasons.items():
            with self.subTest(reason=text):
                self.assertTrue(any(text in line and int(c) == code for c, line, _ in rows),
                                "no row of code %s shows it" % code)
        for code, line, _ in rows:
            for shown in quoted(line):
                with self.subTest(line=shown):
                    self.assertIn(int(code), reason_codes_of(shown, self.reasons), "not a line of code %s" % code)

    def test_manual(self):
        manual = read("docs", "manual.txt").split("\n")
        start = next(i for i, line in enumerate(manual) if line.startswith("DOSDIGST's loader"))
        end = manual.index("7. Return codes")
        entries = []  # (reason lines, code)
        pending = []
        for line in manual[start:end]:
            if line and not line.startswith(" ") and not line.startswith(("DOSDIGST's", "start it,", "DOS gives",
                                                                          "or \"Load", "a return", "the path,",
                                                                          "the loader", "three lines")):
                pending.append(line)
            code = re.match(r"\s+Code (\d+)\.", line)
            if code and pending:
                entries.append((pending, int(code.group(1))))
                pending = []
        documented = {}
        for lines, code in entries:
            for line in lines:
                with self.subTest(line=line):
                    self.assertIn(code, reason_codes_of(line, self.reasons), "not a line of code %d" % code)
                    documented.setdefault(code, []).append(line)
        for text, code in self.reasons.items():
            with self.subTest(reason=text):
                self.assertTrue(any(text in line for line in documented.get(code, [])),
                                "the manual shows no line of code %s with it" % code)
        # Section 7 lists the loader's codes, each with its meaning.
        codes_section = manual[end:manual.index("8. Limits")]
        listed = {int(n) for line in codes_section for n in re.findall(r"\b(1\d\d) [A-Za-z]", line)}
        self.assertEqual(listed, self.codes)


# ---------------------------------------------------------------------------

MANUAL_WIDTH = 79


class ManualWidth(unittest.TestCase):
    def test_no_line_wider_than_79_columns(self):
        version = re.search(r"project\(\w+ VERSION ([\d.]+)", read("CMakeLists.txt")).group(1)
        for number, line in enumerate(read("docs", "manual.txt").split("\n"), 1):
            line = line.replace("@VERSION@", version)
            with self.subTest(line=number):
                self.assertLessEqual(len(line), MANUAL_WIDTH, line)


if __name__ == "__main__":
    unittest.main()
