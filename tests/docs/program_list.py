#!/usr/bin/env python3
"""Checks that the documents follow the program list of the build.

    program_list.py --build DIR --source DIR

Every program that batchkit_program() defines (DIR/descriptions.txt: the name, a tab
and its description) must have its row in README.md's table of programs, its entry in
README-Windows.txt's list and in batchkit(5)'s, each with the description as the
build gives it, and its line in the package description (DIR/package_description.txt);
and every "ten programs" of these documents must count them all. Exit status 0 when
all agree, 1 naming each that does not.
"""

import argparse
import os
import re
import sys

NUMBER_WORDS = ["zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten",
                "eleven", "twelve", "thirteen", "fourteen", "fifteen"]
COUNT = re.compile(r"\b(" + "|".join(NUMBER_WORDS) + r"|\d+)\s+(?:small\s+)?(?:command-line\s+)?programs\b",
                   re.IGNORECASE)


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read().replace("\r\n", "\n")


def entries(programs, document, name, has_entry):
    return [f"{name} has no entry for {program}: {how}" for program, description in programs
            for how in [has_entry(document, program, description)] if how]


def readme_row(text, program, description):
    if re.search(r"^\| `" + re.escape(program) + r"` \| " + re.escape(description) + r" \|", text, re.MULTILINE):
        return None
    return f"a row of its table of programs: | `{program}` | {description} | ..."


def windows_line(text, program, description):
    if re.search(r"^  " + re.escape(program) + r"\b.*\n {6}" + re.escape(description) + r"\n", text, re.MULTILINE):
        return None
    return f"in its list of programs, \"  {program} ...\" and under it \"      {description}\""


def page_entry(text, program, description):
    if re.search(r"^\.BR " + re.escape(program) + r" \(1\)\n" + re.escape(description) + r"\.\n", text, re.MULTILINE):
        return None
    return f"in the list of programs, .BR {program} (1) and under it \"{description}.\""


def package_line(text, program, description):
    return None if f"\n {program}: {description}\n" in text + "\n" else f"the line \" {program}: {description}\""


def counts(text, name, count):
    found = COUNT.findall(text)
    if not found:
        return [f"{name} does not say how many programs there are (\"{NUMBER_WORDS[count]} programs\")"]
    wrong = [n for n in found if n.lower() not in (NUMBER_WORDS[count], str(count))]
    return [f"{name} counts \"{n} programs\"; the build defines {count}" for n in wrong]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    args = parser.parse_args()
    programs = [tuple(line.split("\t", 1)) for line in read(os.path.join(args.build, "descriptions.txt")).split("\n")
                if "\t" in line]
    if not programs:
        print(f"{args.build}/descriptions.txt names no program")
        return 1
    documents = [
        ("README.md", os.path.join(args.source, "README.md"), readme_row),
        ("README-Windows.txt", os.path.join(args.source, "README-Windows.txt"), windows_line),
        ("batchkit(5)", os.path.join(args.source, "man", "batchkit.5"), page_entry),
        ("the package description", os.path.join(args.build, "package_description.txt"), package_line),
    ]
    problems = []
    for name, path, has_entry in documents:
        text = read(path)
        problems += entries(programs, text, name, has_entry)
        problems += counts(text, name, len(programs))
    if problems:
        print("\n".join(problems))
        print(f"{len(programs)} programs: {len(problems)} problems")
        return 1
    print(f"{len(programs)} programs, each in README.md, README-Windows.txt, batchkit(5) and the package description")
    return 0


if __name__ == "__main__":
    sys.exit(main())
