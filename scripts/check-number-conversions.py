#!/usr/bin/env python3
"""Fails where a source on a boundary path converts a floating-point number in a way that
follows the process locale: a printf- or scanf-family format with a floating conversion
(%f %e %g %a, any flags, width, precision or length), or strtod, strtof, strtold, atof,
std::stod, std::stof, std::stold. Under ru_RU.UTF-8 these write and read decimal commas;
std::to_chars and std::from_chars (or a *_l function given a C locale) do not.

A line that must keep such a conversion says why in a comment: // locale-ok: <why>

Usage: check-number-conversions.py [--self-test] [DIR_OR_FILE ...]
(default: platform reader ui, those that exist, from the repository's top)"""
import os
import re
import sys

DEFAULT_PATHS = ["platform", "reader", "ui"]
SUFFIXES = (".c", ".cc", ".cpp", ".h", ".hpp")
FLOAT_FORMAT = re.compile(r"%[-+ #0']*(\*|[0-9]+)?(\.(\*|[0-9]+))?(hh|h|ll|l|L|q|j|z|t)?[aAeEfFgG]")
FLOAT_CALL = re.compile(r"(?<![\w.>:])(std::)?(strtod|strtof|strtold|atof|stod|stof|stold)\s*\(")
ALLOWED = re.compile(r"//.*\blocale-ok:\s*\S")
TOKEN = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:[^"\\\n]|\\.)*"|\'(?:[^\'\\\n]|\\.)*\'|R"(?P<d>[^(]*)\(.*?\)(?P=d)"', re.S)


def findings(text):
    """(line number, what) for each locale-following conversion in C or C++ source text."""
    allowed = {n for n, line in enumerate(text.splitlines(), 1) if ALLOWED.search(line)}
    code = []  # the text with comments blanked and literals reduced to their quotes
    literals = []  # (line number, contents) of each string literal
    pos = 0
    for m in TOKEN.finditer(text):
        code.append(text[pos:m.start()])
        token = m.group(0)
        line = text.count("\n", 0, m.start()) + 1
        if token.startswith(("//", "/*")):
            code.append(re.sub(r"[^\n]", " ", token))
        elif token.startswith("'"):
            code.append("''")
        else:
            literals.append((line, token))
            code.append('"' + re.sub(r"[^\n]", "", token) + '"')
        pos = m.end()
    code.append(text[pos:])
    found = []
    for line, token in literals:
        conversion = FLOAT_FORMAT.search(token.replace("%%", ""))
        if conversion:
            found.append((line, "a floating conversion %s in a format" % conversion.group(0)))
    for n, line in enumerate("".join(code).splitlines(), 1):
        for m in FLOAT_CALL.finditer(line):
            found.append((n, "%s()" % m.group(2)))
    return sorted(f for f in found if f[0] not in allowed)


def sources(paths):
    for path in paths:
        if os.path.isfile(path):
            yield path
        for top, dirs, files in os.walk(path):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SUFFIXES):
                    yield os.path.join(top, name)


# Source lines and whether the check must find something in them.
CASES = [
    ('snprintf(buf, sizeof buf, "%.6E", v);', True),
    ('out(d, "\\"%s %+.6E,%+.6E\\"", name, r, r * k);', True),
    ('Field(line, "%.6f %.6f %s", start, now, function);', True),
    ('std::printf("%g\\n", x);', True),
    ('fprintf(f, "%-12.3Lf", x);', True),
    ('sscanf(text, "%lf", &v);', True),
    ('*v = std::strtod(buf, &end);', True),
    ('double v = atof(s);', True),
    ('return std::stod(text);', True),
    ('float f = strtof(p, nullptr);', True),
    ('snprintf(buf, sizeof buf, "%.6E", v);  // locale-ok: the C locale is set here', False),
    ('snprintf(buf, sizeof buf, "%.6E", v);  // locale-ok:', True),
    ('Field(line, " vi=0x%08X count=%u", vi, count);', False),
    ('snprintf(piece, sizeof piece, "\\\\x%02X", c);', False),
    ('std::printf("100%% efficient %s", name);', False),
    ('long n = std::strtol(text, &end, 10);', False),
    ('auto [p, e] = std::from_chars(b, end, v);', False),
    ('double v = strtod_l(s, &end, c_locale);', False),
    ('// never std::strtod or "%f" here', False),
    ('/* snprintf(buf, n, "%e", v); */ int x = 0;', False),
    ('int my_strtod(const char *);', False),
    ('x.stod(1);', False),
]


def self_test():
    wrong = [(line, want) for line, want in CASES if bool(findings(line + "\n")) != want]
    for line, want in wrong:
        print("self-test: %s: %s" % ("missed" if want else "flagged wrongly", line))
    print("self-test: %d of %d cases right" % (len(CASES) - len(wrong), len(CASES)))
    return 1 if wrong else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    os.chdir(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    paths = argv[1:] or [p for p in DEFAULT_PATHS if os.path.exists(p)]
    files = list(sources(paths))
    if not files:
        print("check-number-conversions: no sources under %s" % " ".join(paths))
        return 1
    bad = 0
    for path in files:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for line, what in findings(text):
            print("%s:%d: %s follows the locale; use std::to_chars or std::from_chars" % (path, line, what))
            bad += 1
    print("check-number-conversions: %d files, %d locale-following conversions" % (len(files), bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
