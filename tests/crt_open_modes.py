"""Fails when a source of the Windows build hands a C runtime stream-opening
call a mode that msvcrt.dll refuses. The Windows build links msvcrt.dll, which
knows only r, w, a followed by +, b and t; Wine's msvcrt also takes "x", "e"
and "ccs=", so the suites under Wine cannot show the fault. A mode that is not
a literal at the call cannot be checked and fails too.

Usage: crt_open_modes.py <source folder>..."""

import pathlib
import re
import sys

CALL = re.compile(r"\b(?:std::)?(_w?fopen(?:_s)?|fopen(?:_s)?|_w?fdopen|_w?freopen(?:_s)?|"
                  r"freopen(?:_s)?|_w?fsopen)\s*\(")
LITERAL = re.compile(r'L?"((?:[^"\\]|\\.)*)"')
ACCEPTED = re.compile(r"[rwa][+bt]*")


def arguments(text, start):
    """The text between the call's parentheses, `start` just past the '('."""
    depth, position = 1, start
    while depth and position < len(text):
        depth += {"(": 1, ")": -1}.get(text[position], 0)
        position += 1
    return text[start:position - 1]


def split_arguments(text):
    parts, depth, current, quoted = [], 0, "", False
    for index, char in enumerate(text):
        if char == '"' and (index == 0 or text[index - 1] != "\\"):
            quoted = not quoted
        if not quoted and char in "([{":
            depth += 1
        elif not quoted and char in ")]}":
            depth -= 1
        if char == "," and depth == 0 and not quoted:
            parts.append(current.strip())
            current = ""
        else:
            current += char
    parts.append(current.strip())
    return parts


def mode_argument(name, parts):
    # fopen(path, mode), _fdopen(fd, mode), freopen(path, mode, stream),
    # _fsopen(path, mode, share), fopen_s(&file, path, mode)
    index = 2 if name.endswith("_s") else 1
    return parts[index] if index < len(parts) else None


def problems(path):
    text = path.read_text(encoding="utf-8")
    text = re.sub(r"//[^\n]*", "", text)  # a call named in a comment is no call
    for match in CALL.finditer(text):
        line = text.count("\n", 0, match.start()) + 1
        mode = mode_argument(match.group(1), split_arguments(arguments(text, match.end())))
        literal = LITERAL.fullmatch(mode or "")
        if literal is None:
            yield f"{path}:{line}: {match.group(1)} with a mode that is not a literal: {mode}"
        elif not ACCEPTED.fullmatch(literal.group(1)):
            yield f"{path}:{line}: {match.group(1)} with mode \"{literal.group(1)}\", " \
                  "which msvcrt.dll refuses"


def windows_sources(folder):
    for path in sorted(pathlib.Path(folder).rglob("*")):
        if path.suffix in (".cpp", ".h") and not path.stem.endswith("_posix"):
            yield path


def main(folders):
    found = [problem for folder in folders for path in windows_sources(folder)
             for problem in problems(path)]
    for problem in found:
        print(problem)
    checked = sum(1 for folder in folders for _ in windows_sources(folder))
    print(f"{checked} sources checked, {len(found)} refused modes")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
