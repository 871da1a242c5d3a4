#!/usr/bin/env python3
"""Checks run_examples.py on small documents of its own: that what agrees passes and
that each kind of disagreement fails, naming the line.

    runner_check.py --bin DIR --build DIR [--groff GROFF] --texts SCRIPT --faulty DIR
                    [--emulator=WORD...]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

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
]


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
    failures = []
    try:
        for name, file_name, text, status, report in CASES:
            document = os.path.join(scratch, file_name)
            with open(document, "w", encoding="utf-8", newline="") as f:
                f.write(text)
            command = [sys.executable, os.path.join(HERE, "run_examples.py"), document,
                       "--bin", args.bin, "--build", args.build, "--version", "9.9.9",
                       "--groff", args.groff, "--texts", args.texts, "--faulty", args.faulty]
            command += ["--emulator=" + word for word in args.emulator]
            if file_name.endswith(".txt"):
                command += ["--form-only", "a check of the form"]
            result = subprocess.run(command, capture_output=True, text=True)
            if result.returncode != status or report not in result.stdout:
                failures.append(f"{name}: exit status {result.returncode}, expected {status} with"
                                f" \"{report}\" in the report:\n{result.stdout}{result.stderr}")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("\n".join(failures) if failures else f"{len(CASES)} cases as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
