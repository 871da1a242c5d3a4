#!/usr/bin/env python3
"""Checks run_examples.py on small documents of its own: that what agrees passes and
that each kind of disagreement fails, naming the line; among them the five facts
whose change once went unnoticed, each changed in turn.

    runner_check.py --bin DIR --build DIR [--groff GROFF] --texts SCRIPT --faulty DIR
                    [--emulator=WORD...]
"""

import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))

# A document of facts, and the claims that prove them (tests/docs/facts.py).
FACTS = """\
# Facts

Files of more than 65516 bytes are refused.
An output FIFO whose reader has gone is a failed write (`Error32`, exit code 2).
The table is written in 2048-byte pieces.
A run of `timer` writes 115 bytes.
Values are 16-bit: `2^15` prints -32768.
"""
FACT_CLAIMS = r"""# The claims of facts.md
more than 65516 bytes :: in table/table.h /TABLE_LARGEST_FILE = (\d+)/
(`Error32`, exit code 2) :: in tests/standard_streams_test.cpp /(?=[\s\S]*Writing fifo\\n(Error32)\\n")[\s\S]*EXPECT_EQ\(run\.exit_code, (\d+)\);/
in 2048-byte pieces :: in table/writer.h /OUT_BUFFER_SIZE = (\d+)/
writes 115 bytes :: run build/tests/timer_stepping_clock | wc -c
Values are 16-bit :: in calc/expr.h /^int(\d+)_t expr_eval/
`2^15` prints -32768 :: run ZEPT 2^15 | cut -d ' ' -f 1,3
"""


def changed(old, new):
    return FACTS.replace(old, new)

# (name, file name, text, exit status expected, text the report must hold)
CASES = [
    ("a transcript that agrees, a file it runs, a quote and a mark", "agree.md", """\
# Title

A "Disk full" quote, and a *placeholder* one: "Can't open *name*: *reason*".

    #!/bin/sh
    # hello.sh: says hello
    echo hello

and

    $ sh hello.sh
    hello
    $ printf 'a,b\\r\\n' > t.csv && build/bin/colcopy t.csv o.csv && cat -A o.csv
    a,b^M$

<!-- not run: it would install -->

    $ sudo make install
    done

batchkit 9.9.9 is this version.
""", 0, "not run: line 18 (it would install)"),
    ("a wrong output line", "output.md", """\
    $ echo one; echo two
    one
    three
""", 1, "output.md:1: echo one; echo two"),
    ("a CR the document leaves out", "cr.md", """\
    $ printf 'a,b\\r\\n' > t.csv && build/bin/colcopy t.csv o.csv && cat -A o.csv
    a,b$
""", 1, "+a,b^M$"),
    ("a text no program prints", "quote.md", """\
The message "Disk is full" is not one of theirs.
""", 1, "quote.md:1: quotes \"Disk is full\""),
    ("another version", "version.md", """\
The archive batchkit-1.0.0-windows-x86_64.zip.
""", 1, "version.md:1: batchkit 1.0.0, the project's version is 9.9.9"),
    ("a page: italics stand for any text, and a tag of DIAGNOSTICS is a quote", "page.1", """\
.TH page 1 2026-12-22 "batchkit 9.9.9" "batchkit manual"
.SH NAME
page \\- a page
.SH DIAGNOSTICS
.TP
.BI "Invalid expression: " expression
Said so.
.SH EXAMPLES
.EX
$ ZEPT
Arithmetics. (C) batchkit authors, \\fIbuild date\\fP
Call:   ZEPT expressions
        Integer expressions up to 255 symbols.        Operations: + \\- * / % ^
Result: 0: expressions <= 0
        1: expression  >  0
        2: error
.EE
""", 0, "1 examples, 1 commands, 1 quoted texts"),
    ("a page's transcript that does not run", "mark.1", r"""
.TH mark 1 2026-12-22 "batchkit 9.9.9" "batchkit manual"
.SH NAME
mark \- a page
.SH EXAMPLES
.\" not run: it would install
.EX
$ sudo make install
done
.EE
""".lstrip(), 77, "not run: line 7 (it would install)"),
    ("a page whose tag is no message", "tag.1", """\
.TH tag 1 2026-12-22 "batchkit 9.9.9" "batchkit manual"
.SH NAME
tag \\- a page
.SH DIAGNOSTICS
.TP
.BI "Invalid phrase: " expression
Said so.
""", 1, "quotes \"Invalid phrase: <expression>\""),
    ("a text for Windows with a line in LF alone", "lf.txt", "batchkit 9.9.9\r\nno CR\n", 1,
     "lf.txt:2: the line does not end with CR LF alone"),
    ("every fact claimed and proved", "facts.md", FACTS, 0, "9 facts"),
    ("the size limit changed", "facts.md", changed("65516", "60000"), 1, "unchecked fact 60000 at facts.md:3"),
    ("the message and the exit code changed", "facts.md", changed("`Error32`, exit code 2", "`Error99`, exit code 3"),
     1, "unchecked fact Error99 at facts.md:4"),
    ("the size of a piece changed", "facts.md", changed("2048-byte", "4096-byte"), 1,
     "unchecked fact 4096 at facts.md:5"),
    ("a byte count changed", "facts.md", changed("115 bytes", "999 bytes"), 1, "unchecked fact 999 at facts.md:6"),
    ("the width and the value changed", "facts.md", changed("16-bit: `2^15` prints -32768", "32-bit: `2^15` prints 32768"),
     1, "unchecked fact 32 at facts.md:7"),
    ("a claim the document no longer says", "facts.md", changed("Values are 16-bit: ", ""), 1,
     "claims \"Values are 16-bit\", which facts.md does not say"),
    ("a claim whose command prints another number", "facts.md", FACTS, 1,
     "\"writes 115 bytes\" is not what run"),
    ("a number of a page, claimed and changed", "facts.1", """\
.TH facts 1 2026-12-22 "batchkit 9.9.9" "batchkit manual"
.SH NAME
facts \\- a page
.SH DESCRIPTION
Input files of more than 60000 bytes are refused.
""", 1, "unchecked fact 60000 at facts.1:5"),
    ("figures quoted from a file of results that does not hold them", "quoted.md", """\
# Figures

<!-- quoted from: tests/docs/claims/shared -->

    more than 65516 bytes :: in table/table.h /TABLE_LARGEST_FILE = (\\d+)/
    more than 99999 bytes :: a line of no file
""", 1, "quoted.md:6: \"more than 99999 bytes :: a line of no file\" is no line of tests/docs/claims/shared"),
    ("figures pending their measurement", "pending.md", """\
# Figures

<!-- pending measurement: bench/results/none.txt -->

It took 0.482 ms.
""", 0, "pending measurement: lines 5-5 (bench/results/none.txt)"),
    ("a command that writes a file without end stops at the file size limit", "endless.md", """\
    $ head -c 50000000 /dev/zero > big; echo "$? $(stat -c %s big)"
    0 50000000
""", 1, "+153 16777216"),
    ("a command that prints without end is ended", "flood.md", """\
    $ yes
    y
""", 1, "[the commands printed more than 16777216 bytes]"),
]

# The claims of each fixture that has some: its own, or changed.
CLAIMS = {"facts.md": FACT_CLAIMS, "facts.1": "more than 65516 bytes :: in table/table.h /TABLE_LARGEST_FILE = (\\d+)/\n"}
WRONG_CLAIMS = {"a claim whose command prints another number": FACT_CLAIMS.replace("wc -c", "wc -c; echo 116")}


def program_list_checks(args, scratch):
    """program_list.py on the build's program list, and on it with an eleventh program
    that no document knows."""
    failures = []
    build = os.path.join(scratch, "eleven")
    os.makedirs(build)
    for name in ("descriptions.txt", "package_description.txt"):
        shutil.copy(os.path.join(args.build, name), build)
    with open(os.path.join(build, "descriptions.txt"), "a", encoding="utf-8") as f:
        f.write("eleventh\tDoes what no other program does\n")
    for folder, status, report in ((args.build, 0, "each in README.md"),
                                   (build, 1, "README.md has no entry for eleventh")):
        result = subprocess.run([sys.executable, os.path.join(HERE, "program_list.py"), "--build", folder,
                                 "--source", SOURCE], capture_output=True, text=True, timeout=60)
        if result.returncode != status or report not in result.stdout:
            failures.append(f"the program list of {folder}: exit status {result.returncode}, expected {status}"
                            f" with \"{report}\":\n{result.stdout}{result.stderr}")
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--groff", default="groff")
    parser.add_argument("--texts", required=True)
    parser.add_argument("--faulty", required=True)
    parser.add_argument("--emulator", action="append", default=[])
    args = parser.parse_args()
    scratch = tempfile.mkdtemp(prefix="batchkit-runner-check-")

    def check(index):
        """The failure of case index, or None."""
        name, file_name, text, status, report = CASES[index]
        folder = os.path.join(scratch, str(index))
        claims = os.path.join(folder, "claims")
        os.makedirs(claims)
        document = os.path.join(folder, file_name)
        with open(document, "w", encoding="utf-8", newline="") as f:
            f.write(text)
        if file_name in CLAIMS:
            with open(os.path.join(claims, file_name), "w", encoding="utf-8") as f:
                f.write(WRONG_CLAIMS.get(name, CLAIMS[file_name]))
        command = [sys.executable, os.path.join(HERE, "run_examples.py"), document,
                   "--bin", args.bin, "--build", args.build, "--version", "9.9.9",
                   "--groff", args.groff, "--texts", args.texts, "--faulty", args.faulty,
                   "--claims", claims, "--source", SOURCE]
        command += ["--emulator=" + word for word in args.emulator]
        if file_name.endswith(".txt"):
            command += ["--form-only", "a check of the form"]
        result = subprocess.run(command, capture_output=True, text=True, timeout=300)
        if result.returncode != status or report not in result.stdout:
            return (f"{name}: exit status {result.returncode}, expected {status} with"
                    f" \"{report}\" in the report:\n{result.stdout}{result.stderr}")
        return None

    # A cross build runs no claim's command (the native build does): the case of a
    # command that disagrees does not apply there.
    cases = [k for k, case in enumerate(CASES) if not (args.emulator and case[0] in WRONG_CLAIMS)]
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            failures = [f for f in pool.map(check, cases) if f]
        failures += program_list_checks(args, scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("\n".join(failures) if failures else f"{len(cases) + 2} cases as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
