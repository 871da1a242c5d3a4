#!/usr/bin/env python3
"""Runs the examples of one document and checks the program texts it quotes.

    run_examples.py DOCUMENT --bin DIR --build DIR --version X.Y.Z
                    [--groff GROFF] [--texts SCRIPT --faulty DIR] [--wine WINE]
                    [--form-only REASON] [--list]

DOCUMENT is a Markdown file (README.md, HACKING.md), a manual page (man/NAME.N, read
as groff renders it) or a text file in CR LF (README-Windows.txt). Its examples are
its code blocks of two kinds:

  - a transcript: the block's first line is a command after a prompt, "$ " (a
    shell) or one such as "C:\\WORK>" (cmd, in a .txt file); the lines after a
    command, up to the next prompt, are what it prints, compared byte for byte; a
    line "> " right after a command goes on with it. In a page, italic text in the
    output stands for any text within its line (a build date, say). Shell
    transcripts run in one bash, in a scratch folder on a terminal whose locale
    uses UTF-8, with the programs first on PATH and "build" a link to the build
    folder (with --emulator, the programs of another architecture are started
    through it, by small scripts that stand in for them on PATH and in build/bin);
    cmd transcripts run as the lines of one batch file under wine;
  - a file: a block whose first or second line is a comment naming it ("# NAME.sh:
    ...", "rem NAME.BAT: ...") is written to the scratch folder before any command.

Any other block (a figure, commands without their output) is text for the reader. A
transcript that cannot run here follows a mark "not run: REASON", in Markdown as
<!-- not run: REASON --> and in a page as .\\" not run: REASON, right before it.

The texts a document quotes as the programs' own, "..." in Markdown (outside code),
\\(lq...\\(rq in a page and the tags of a page's DIAGNOSTICS, must appear in what the
programs print (SCRIPT, run in a scratch folder) or in what the document's own
examples printed; italic parts stand for any text. Every "batchkit X.Y.Z",
"batchkit-X.Y.Z" and "batchkit_X.Y.Z" must carry the project version.

Exit status 0 when everything agrees, 1 when something does not, 77 when there was
nothing to run here (the reason is printed). With --form-only, the examples are read
and not run, and everything else is checked.
"""

import argparse
import difflib
import os
import pty
import re
import resource
import secrets
import shlex
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import facts  # noqa: E402

SKIP = 77
TIMEOUT = 300  # seconds for all commands of a document together
# What the commands may write and take, so that a runaway program fails its document
# within seconds and leaves the disk as it was: no file beyond FILE_SIZE_LIMIT bytes
# (the examples' files are far smaller, but a wineserver that the run starts saves a
# registry of about 3 MB), no core file, CPU_LIMIT seconds of processor time for each
# process, and OUTPUT_LIMIT bytes of output read from them.
FILE_SIZE_LIMIT = 16 << 20
CPU_LIMIT = 60
OUTPUT_LIMIT = 16 << 20

SHELL_PROMPT = re.compile(r"\$ ")
CMD_PROMPT = re.compile(r"[A-Z]:\\[^>\s]*>")
FILE_NAMING = re.compile(r"^(?:@?rem|::|#)\s+([\w][\w.-]*\.\w+):(?:\s|$)", re.IGNORECASE)
NOT_RUN = re.compile(r"not run:\s*(.*?)\s*$")
VERSION = re.compile(r"\bbatchkit[-_ ](\d+\.\d+\.\d+)")


class Segment:
    """A piece of an expected output line: literal text, or a placeholder."""

    def __init__(self, text, placeholder=False):
        self.text = text
        self.placeholder = placeholder


class Command:
    def __init__(self, line, text):
        self.line = line  # in the document
        self.text = text
        self.output = []  # lines, each a list of Segments
        self.got = None  # bytes, once run
        self.status = None


class Example:
    def __init__(self, line, kind, lines, not_run=None, name=None):
        self.line = line
        self.kind = kind  # "shell", "cmd" or "file"
        self.lines = lines  # each a list of Segments (plain lines: one literal Segment)
        self.not_run = not_run
        self.name = name
        self.commands = []


class Quote:
    def __init__(self, line, segments):
        self.line = line
        self.segments = segments

    def shown(self):
        return "".join(s.text if not s.placeholder else "<" + s.text + ">" for s in self.segments)


def plain(line):
    return "".join(s.text for s in line)


def literal_lines(texts):
    return [[Segment(t)] for t in texts]


# ---------------------------------------------------------------------------------
# Reading the documents

def classify(line, lines, not_run, prompt_kind):
    """An example of the block of lines starting at document line line, or None."""
    if not lines:
        return None
    first = plain(lines[0])
    if prompt_kind in ("shell", "any") and SHELL_PROMPT.match(first):
        return Example(line, "shell", lines, not_run)
    if prompt_kind in ("cmd", "any") and CMD_PROMPT.match(first):
        return Example(line, "cmd", lines, not_run)
    for candidate in lines[:2]:
        match = FILE_NAMING.match(plain(candidate).rstrip("\r"))
        if match:
            return Example(line, "file", lines, not_run, match.group(1))
    return None


def markdown_quotes(paragraph, line):
    text = re.sub(r"`[^`]*`", "", " ".join(paragraph))
    text = re.sub(r"<!--.*?-->", "", text)
    quotes = []
    for match in re.finditer(r'"([^"]+)"', text):
        segments = []
        for piece in re.split(r"(\*[^*]+\*|\b_[^_]+_\b)", match.group(1)):
            if not piece:
                continue
            if len(piece) > 2 and piece[0] == piece[-1] and piece[0] in "*_":
                segments.append(Segment(piece[1:-1], True))
            else:
                segments.append(Segment(piece))
        quotes.append(Quote(line, segments))
    return quotes


def read_markdown(path, blocks=None):
    """Examples, quotes and headings of a Markdown file; blocks, if given, gets each code
    block as (first line, number of lines, example or None)."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    examples, quotes, headings = [], [], set()
    paragraph, paragraph_line = [], 0
    not_run = None
    list_indent = None  # content indentation of the list item we are in
    i = 0

    def end_paragraph():
        nonlocal paragraph
        if paragraph:
            quotes.extend(markdown_quotes(paragraph, paragraph_line))
        paragraph = []

    while i < len(lines):
        line = lines[i]
        stripped = line.strip()
        indent = len(line) - len(line.lstrip(" "))
        fence = re.match(r"^(\s*)(```+|~~~+)", line)
        block = None
        if fence:
            end_paragraph()
            start = i + 1
            i += 1
            while i < len(lines) and not lines[i].strip().startswith(fence.group(2)):
                i += 1
            cut = len(fence.group(1))
            block = (start + 1, [l[cut:] for l in lines[start:i]])
            i += 1
        elif stripped and not paragraph and indent >= (list_indent or 0) + 4:
            end_paragraph()
            start = i
            cut = indent
            body = []
            while i < len(lines) and (not lines[i].strip() or lines[i].startswith(" " * cut)):
                body.append(lines[i][cut:])
                i += 1
            while body and not body[-1].strip():
                body.pop()
            block = (start + 1, body)
        if block:
            example = classify(block[0], literal_lines(block[1]), not_run, "shell")
            if example:
                examples.append(example)
            if blocks is not None:
                blocks.append((block[0], len(block[1]), example))
            not_run = None
            continue
        item = re.match(r"^(\s*)([-*+]|\d+\.)\s+", line)
        if item:
            list_indent = len(item.group(0))
        elif stripped and list_indent is not None and indent < list_indent:
            list_indent = None
        if not stripped:
            end_paragraph()
        elif stripped.startswith("#"):
            end_paragraph()
            headings.add(stripped.lstrip("#").strip())
        elif stripped.startswith("<!--"):
            end_paragraph()
            mark = NOT_RUN.search(stripped.removeprefix("<!--").removesuffix("-->"))
            if mark:
                not_run = mark.group(1)
        else:
            if not paragraph:
                paragraph_line = i + 1
            paragraph.append(stripped)
            not_run = None
        i += 1
    end_paragraph()
    return examples, quotes, headings


def groff_lines(groff, source):
    """source rendered by groff as a reader's terminal shows it, as lines of
    (character, font) pairs, the font R, B or I. One line a paragraph: no filling
    into narrow lines, no hyphens."""
    result = subprocess.run(
        [groff, "-k", "-man", "-Tutf8", "-P-c", "-rLL=4000n", "-rHY=0"],
        input=source.encode("utf-8"), capture_output=True, check=True)
    lines = []
    for text in result.stdout.decode("utf-8").split("\n"):
        chars = []
        k = 0
        while k < len(text):
            # grotty's overstrikes: x BS x is bold, _ BS x italic, _ BS x BS x both.
            if k + 2 < len(text) and text[k + 1] == "\b":
                first, char = text[k], text[k + 2]
                font = "B" if first == char else "I"
                k += 3
                while k + 1 < len(text) and text[k] == "\b":
                    font = "I"
                    k += 2
                chars.append((char, font))
            else:
                chars.append((text[k], "R"))
                k += 1
        lines.append(chars)
    return lines


def segments_of(chars):
    """Segments of (character, font) pairs: italic words are placeholders, and so are
    italic words with nothing but blanks between them ("build date")."""
    runs = []  # [italic, text]
    for char, font in chars:
        italic = font == "I"
        if runs and runs[-1][0] == italic:
            runs[-1][1] += char
        else:
            runs.append([italic, char])
    merged = []
    for k, (italic, text) in enumerate(runs):
        between = (not italic and not text.strip() and 0 < k < len(runs) - 1 and merged and merged[-1][0])
        if (italic or between) and merged and merged[-1][0]:
            merged[-1][1] += text
        else:
            merged.append([italic or between, text])
    return [Segment(text, italic) for italic, text in merged]


def read_page(path, groff, blocks=None):
    """Examples and quotes of a manual page; blocks as for read_markdown."""
    with open(path, encoding="utf-8") as f:
        source = f.read().split("\n")
    examples = []
    not_run = None
    i = 0
    while i < len(source):
        line = source[i]
        mark = re.match(r'^\.\\"\s*(.*)$', line)
        if mark and NOT_RUN.match(mark.group(1)):
            not_run = NOT_RUN.match(mark.group(1)).group(1)
        elif line.startswith(".EX"):
            start = i + 1
            i += 1
            while i < len(source) and not source[i].startswith(".EE"):
                i += 1
            body = source[start:i]
            fragment = ".TH X 1\n.SH X\n.nf\n\\&@@begin@@\n.EX\n" + "\n".join(body) + "\n.EE\n.nf\n\\&@@end@@\n"
            rendered = groff_lines(groff, fragment)
            texts = ["".join(c for c, _ in l) for l in rendered]
            begin = next(k for k, t in enumerate(texts) if t.strip() == "@@begin@@")
            end = next(k for k, t in enumerate(texts) if t.strip() == "@@end@@")
            cut = texts[begin].index("@")
            block = [segments_of(l[cut:]) for l in rendered[begin + 1:end]]
            example = classify(start + 1, block, not_run, "any")
            if example:
                examples.append(example)
            if blocks is not None:
                blocks.append((start + 1, i - start, example))
            not_run = None
        elif not line.startswith(".\\\"") and line.strip() not in (".PP", ".RS", ".RE", ".P", ".LP"):
            not_run = None
        i += 1

    def source_line(segments):
        """The line of the source that holds the quote's longest literal part."""
        literal = max((seg.text.strip() for seg in segments if not seg.placeholder), key=len, default="")
        texts = []
        for line in source:
            text = re.sub(r"\\f[BIRP]|\\&|\\\(lq|\\\(rq", "", line)
            texts.append(text.replace("\\(aq", "'").replace("\\-", "-").replace("\\e", "\\").replace('"', ""))
        for wanted in (literal, literal.split(" ")[0]):
            for number, text in enumerate(texts, 1):
                if wanted and wanted in text:
                    return number
        return 0

    quotes = []
    page = groff_lines(groff, "\n".join(source))
    in_diagnostics = False
    texts = ["".join(c for c, _ in chars) for chars in page]
    for number, chars in enumerate(page):
        text = texts[number]
        if text and not text[0].isspace():
            in_diagnostics = text.strip() == "DIAGNOSTICS"
            continue
        # A tag of .TP stands at the paragraph indent (7 columns), in bold or italics,
        # and its text follows at 14, on the same line after a gap or on the next.
        body = next((k for k in range(7, len(chars)) if chars[k][1] == "R" and chars[k][0] != " "), len(chars))
        following = texts[number + 1] if number + 1 < len(texts) else ""
        is_tag = (len(text) > 7 and text[:7] == " " * 7 and chars[7][0] != " " and chars[7][1] != "R"
                  and ((body >= 14 and text[body - 1] == " ")
                       or (body == len(chars) and following.startswith(" " * 14))))
        if in_diagnostics and is_tag:
            tag = chars[7:body]
            while tag and tag[-1][0] == " ":
                tag.pop()
            segments = segments_of(tag)
            quotes.append(Quote(source_line(segments), segments))
        k = 0
        while True:
            start = text.find("\u201c", k)
            if start < 0:
                break
            end = text.find("\u201d", start)
            if end < 0:
                break
            segments = segments_of(chars[start + 1:end])
            quotes.append(Quote(source_line(segments), segments))
            k = end + 1
    return examples, quotes, set()


def read_text(path, blocks=None):
    """Examples of a text file in CR LF: blocks indented by four spaces; blocks as for
    read_markdown."""
    with open(path, "rb") as f:
        data = f.read()
    lines = data.decode("ascii", errors="replace").split("\n")
    examples = []
    i = 0
    previous_blank = True
    while i < len(lines):
        line = lines[i]
        if previous_blank and line.startswith("    ") and line.strip():
            start = i
            body = []
            while i < len(lines) and (not lines[i].strip() or lines[i].startswith("    ")):
                body.append(lines[i][4:])
                i += 1
            while body and not body[-1].strip():
                body.pop()
            example = classify(start + 1, literal_lines(body), None, "cmd")
            if example:
                examples.append(example)
            if blocks is not None:
                blocks.append((start + 1, len(body), example))
            previous_blank = False
            continue
        previous_blank = not line.strip()
        i += 1
    return examples, [], set()


def text_form_problems(path):
    """A text for Windows: plain ASCII, every line ended by CR LF."""
    with open(path, "rb") as f:
        data = f.read()
    problems = []
    for number, line in enumerate(data.split(b"\n"), 1):
        if number == data.count(b"\n") + 1:
            if line:
                problems.append(f"{path}:{number}: the last line has no CR LF")
            break
        if not line.endswith(b"\r") or b"\r" in line[:-1]:
            problems.append(f"{path}:{number}: the line does not end with CR LF alone")
        if any(b > 126 or (b < 32 and b not in (9, 13)) for b in line):
            problems.append(f"{path}:{number}: a byte that is not plain ASCII")
    return problems


# ---------------------------------------------------------------------------------
# Transcripts

def parse_commands(example):
    prompt = SHELL_PROMPT if example.kind == "shell" else CMD_PROMPT
    for number, line in enumerate(example.lines, example.line):
        text = plain(line).rstrip("\r") if example.kind == "cmd" else plain(line)
        match = prompt.match(text)
        if match:
            example.commands.append(Command(number, text[match.end():]))
        elif example.kind == "shell" and text.startswith("> ") and example.commands and not example.commands[-1].output:
            example.commands[-1].text += "\n" + text[2:]
        else:
            example.commands[-1].output.append(line)


def expected_pattern(command):
    pattern = b""
    for line in command.output:
        for segment in line:
            if segment.placeholder:
                pattern += rb"[^\n]+?"
            else:
                pattern += re.escape(segment.text.encode("utf-8"))
        pattern += b"\n"
    return re.compile(pattern, re.DOTALL)


def limited(xfsz_ignored=False):
    """What a child of the runner does before its exec: the limits above, which every
    command it starts inherits. SIGXFSZ stays at its default, as a shell leaves it,
    unless ignored: wine would report a write beyond the limit as done."""
    def limit():
        for which, value in ((resource.RLIMIT_FSIZE, FILE_SIZE_LIMIT), (resource.RLIMIT_CORE, 0),
                             (resource.RLIMIT_CPU, CPU_LIMIT)):
            resource.setrlimit(which, (value, value))
        if xfsz_ignored:
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    return limit


def run_limited(command, **options):
    """Runs command as subprocess.run does, its standard output and error apart, within
    TIMEOUT and the limits above. Returns both and a note, empty unless a limit ended
    it."""
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, start_new_session=True, **options)
    out, err = bytearray(), bytearray()
    got = {process.stdout.fileno(): out, process.stderr.fileno(): err}
    open_ends = list(got)
    deadline = time.monotonic() + TIMEOUT
    note = b""
    while open_ends and not note:
        left = deadline - time.monotonic()
        ready, _, _ = select.select(open_ends, [], [], max(left, 0))
        if not ready:
            note = b"[the commands took more than %d seconds]" % TIMEOUT
        for end in ready:
            chunk = os.read(end, 65536)
            got[end] += chunk
            if not chunk:
                open_ends.remove(end)
            elif len(got[end]) > OUTPUT_LIMIT:
                note = b"[the commands printed more than %d bytes]" % OUTPUT_LIMIT
    if note:
        os.killpg(process.pid, signal.SIGKILL)
    process.stdout.close()
    process.stderr.close()
    process.wait()
    return bytes(out), bytes(err), note


def run_on_terminal(script, work, env):
    """Runs bash on script with a pseudo-terminal as its output, which passes every
    byte as written (no CR added before LF). Returns the bytes the terminal got."""
    master, slave = pty.openpty()
    attributes = termios.tcgetattr(slave)
    attributes[1] &= ~termios.OPOST
    termios.tcsetattr(slave, termios.TCSANOW, attributes)
    process = subprocess.Popen(["bash", "--noprofile", "--norc", script], cwd=work, env=env,
                               stdin=subprocess.DEVNULL, stdout=slave, stderr=slave,
                               start_new_session=True, preexec_fn=limited())
    os.close(slave)
    got = bytearray()
    deadline = time.monotonic() + TIMEOUT
    try:
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                os.killpg(process.pid, signal.SIGKILL)
                got += b"\n[the commands took more than %d seconds]\n" % TIMEOUT
                break
            ready, _, _ = select.select([master], [], [], min(left, 1.0))
            if ready:
                try:
                    chunk = os.read(master, 65536)
                except OSError:  # EIO: every writer of the terminal is gone
                    break
                if not chunk:
                    break
                got += chunk
                if len(got) > OUTPUT_LIMIT:
                    os.killpg(process.pid, signal.SIGKILL)
                    got += b"\n[the commands printed more than %d bytes]\n" % OUTPUT_LIMIT
                    break
            elif process.poll() is not None:
                # The shell is gone; a program it left behind may still hold the terminal.
                try:
                    os.killpg(process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
    finally:
        os.close(master)
        process.wait()
    return bytes(got)


def run_shell(examples, work, helper, args):
    commands = [c for e in examples if e.kind != "file" and not e.not_run for c in e.commands]
    salt = "@@" + secrets.token_hex(8) + "@@"
    script = []
    for k, command in enumerate(commands):
        script.append(command.text)
        script.append(f'__status=$?; printf "\\n{salt} {k} %d\\n" "$__status"; (exit $__status)')
    path = os.path.join(helper, "examples.sh")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(script) + "\n")
    env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k not in ("LANG", "LANGUAGE")}
    env.update(PATH=args.bin + os.pathsep + env.get("PATH", "/usr/bin:/bin"), LC_ALL="C.UTF-8",
               HOME=work, TERM="dumb")
    got = run_on_terminal(path, work, env)
    split_output(commands, got, salt, b"\n")


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run_cmd(examples, work, helper, args):
    """Runs the commands as lines of one batch file in cmd under wine: standard output
    is compared, standard error is shown only when something fails. A command that
    starts a batch file of the examples is called, so that the runner goes on after
    it (without CALL, cmd does not come back from a batch file); wine's cmd gives the
    exit code of a called batch file wrongly, and nothing tests it."""
    commands = [c for e in examples if e.kind != "file" and not e.not_run for c in e.commands]
    batch_files = {e.name.lower() for e in examples if e.kind == "file"}
    salt = "@@" + secrets.token_hex(8) + "@@"
    runner = ["@echo off", "cd /d " + windows_path(work)]
    for k, command in enumerate(commands):
        first = command.text.split(" ")[0].lower()
        called = first in batch_files or first + ".bat" in batch_files or first + ".cmd" in batch_files
        runner += [("call " if called else "") + command.text, "echo.", f"echo {salt} {k} %errorlevel%"]
    path = os.path.join(helper, "examples.bat")
    with open(path, "wb") as f:
        f.write("\r\n".join(runner).encode("ascii") + b"\r\n")
    env = dict(os.environ)
    env.update(WINEPATH=windows_path(args.bin), WINEDEBUG="-all")
    got, errors, note = run_limited([args.wine, "cmd", "/c", windows_path(path)], cwd=work, env=env,
                                    preexec_fn=limited(xfsz_ignored=True))
    if errors:
        got += b"\r\n[standard error: " + errors[-2000:] + b"]\r\n"
    if note:
        got += b"\r\n" + note + b"\r\n"
    split_output(commands, got, salt, b"\r\n")


def split_output(commands, got, salt, newline):
    marker = re.compile(re.escape(newline) + re.escape(salt.encode()) + rb" (\d+) (-?\d+)" + re.escape(newline))
    position = 0
    for match in marker.finditer(got):
        k = int(match.group(1))
        commands[k].got = got[position:match.start()]
        commands[k].status = int(match.group(2))
        position = match.end()
    rest = got[position:]
    for command in commands:
        if command.got is None:
            command.got = rest
            rest = b""


def visible(data):
    """Bytes as lines of text, control bytes and bytes that are no UTF-8 spelled out."""
    text = data.decode("utf-8", errors="backslashreplace")
    text = text.replace("\r", "\\r").replace("\b", "\\b").replace("\t", "\\t")
    text = re.sub(r"[\x00-\x08\x0b-\x1f\x7f]", lambda m: "\\x%02x" % ord(m.group(0)), text)
    lines = text.split("\n")
    return lines[:-1] if lines[-1] == "" else lines + ["(no line end)"]


def shown_output(command):
    """What the document shows a command print, placeholders as <...>."""
    return "".join(
        "".join(s.text if not s.placeholder else "\u2039" + s.text + "\u203a" for s in line) + "\n"
        for line in command.output).encode("utf-8")


def check_commands(document, examples):
    problems = []
    for example in examples:
        if example.not_run:
            continue
        for command in example.commands:
            if command.status is None:
                problems.append(f"{document}:{command.line}: {command.text.splitlines()[0]}\n"
                                "  did not run to its end: the commands stopped before it or in it;"
                                " the last lines they printed after the last command that ended:\n    "
                                + "\n    ".join(visible(command.got)[-20:]))
                continue
            if example.kind == "cmd":
                # The lines of a text in CR LF keep their CR; a page's lines get theirs here.
                shown = shown_output(command)
                matched = command.got in (shown, shown.replace(b"\n", b"\r\n"))
            else:
                matched = expected_pattern(command).fullmatch(command.got) is not None
            if matched:
                continue
            diff = difflib.unified_diff(visible(shown_output(command)), visible(command.got),
                                        "shown", "printed", lineterm="", n=20)
            legend = "\\r is a CR, \u2039...\u203a any text within its line"
            problems.append(f"{document}:{command.line}: {command.text.splitlines()[0]}\n"
                            f"  exit status {command.status}; the document shows (-), the command printed (+)"
                            f" ({legend}):\n    " + "\n    ".join(list(diff)[2:]))
    return problems


# ---------------------------------------------------------------------------------
# Quoted texts

def quote_pattern(quote):
    pattern = ""
    for segment in quote.segments:
        pattern += r"[^\n]+?" if segment.placeholder else re.escape(segment.text)
    first, last = quote.segments[0], quote.segments[-1]
    if not first.placeholder and first.text[:1].isalnum():
        pattern = r"(?<!\w)" + pattern
    if not last.placeholder and last.text[-1:].isalnum():
        pattern += r"(?!\w)"
    return re.compile(pattern, re.MULTILINE)


# A cross build's programs run under the emulator that runs its tests. Each program
# gets a script of the same name that starts it there with the name it was started
# by as its entry 0: the name as typed ("build/bin/progname"), or the bare name when
# the shell found it on PATH, as the program itself would see them.
STAND_IN = """#!/bin/sh
case $0 in
  {folder}/*) name=${{0##*/}} ;;
  *) name=$0 ;;
esac
exec {emulator} -0 "$name" {program} "$@"
"""


def stand_ins(programs, folder, emulator):
    """Fills folder with a stand-in for each program in the folder programs."""
    os.makedirs(folder)
    for name in sorted(os.listdir(programs)):
        program = os.path.join(programs, name)
        if not (os.path.isfile(program) and os.access(program, os.X_OK)):
            continue
        path = os.path.join(folder, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(STAND_IN.format(folder=folder, emulator=" ".join(map(shlex.quote, emulator)),
                                    program=shlex.quote(program)))
        os.chmod(path, 0o755)


def emulate(args, helper, work):
    """With an emulator: PATH, FAULTY and build/bin lead to stand-ins that start the
    programs under it. Without: build is a link to the build folder."""
    if not args.emulator:
        os.symlink(os.path.abspath(args.build), os.path.join(work, "build"))
        return
    stand_ins(args.bin, os.path.join(helper, "bin"), args.emulator)
    args.bin = os.path.join(helper, "bin")
    if args.faulty:
        stand_ins(args.faulty, os.path.join(helper, "faulty"), args.emulator)
        args.faulty = os.path.join(helper, "faulty")
    build = os.path.join(work, "build")
    os.mkdir(build)
    for entry in os.listdir(args.build):
        if entry != "bin":
            os.symlink(os.path.join(os.path.abspath(args.build), entry), os.path.join(build, entry))
    os.symlink(args.bin, os.path.join(build, "bin"))


def program_texts(args, timing):
    work = tempfile.mkdtemp(prefix="batchkit-texts-")
    try:
        env = dict(os.environ, PATH=args.bin + os.pathsep + os.environ.get("PATH", ""), FAULTY=args.faulty)
        command = ["sh", args.texts] + (["--timing"] if timing else [])
        out, errors, note = run_limited(command, cwd=work, env=env, preexec_fn=limited())
        return b"\n".join((out, errors, note)).decode("cp866")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def check_quotes(document, quotes, headings, examples, args):
    quotes = [q for q in quotes if q.shown().strip() and q.shown() not in headings]
    if not quotes:
        return []
    if not args.texts:
        return [f"{document}: quotes texts, but no script of the programs' texts was given"]
    shown = "\n".join(c.got.decode("utf-8", errors="replace") for e in examples for c in e.commands if c.got)
    corpus = program_texts(args, False) + "\n" + shown
    missing = [q for q in quotes if not quote_pattern(q).search(corpus)]
    if missing:
        corpus += "\n" + program_texts(args, True)
        missing = [q for q in missing if not quote_pattern(q).search(corpus)]
    return [f"{document}:{q.line}: quotes \"{q.shown()}\", which no program prints" for q in missing]


# ---------------------------------------------------------------------------------

def check_facts(document, name, whole, blocks, examples, args):
    """The facts of the prose (facts.py): problems, notes for the summary, their count."""
    lines = whole.split("\n")
    if name.endswith(".md"):
        prose = facts.markdown_prose(lines, blocks, name)
    elif re.search(r"\.[1-9]$", name):
        prose = facts.page_prose(lines, blocks)
    else:
        prose = facts.text_prose(lines, blocks)
    texts = []

    def program_output(timing):
        """What the programs print: their texts, or with timing those of timer and stopwatch."""
        while len(texts) <= timing:
            texts.append(program_texts(args, len(texts) == 1) if args.texts else "")
        return texts[timing]

    problems, notes, count = facts.check(document, name, prose, examples, args, program_output,
                                         quotes_are_facts=name.endswith(".txt"))
    if re.search(r"\.[1-9]$", name):
        problem, note = facts.page_date(document, args.source)
        problems += problem
        notes += note
    return problems, notes, count


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("document")
    parser.add_argument("--bin", required=True, help="folder of the built programs")
    parser.add_argument("--build", required=True, help="the build folder")
    parser.add_argument("--version", required=True, help="the project version")
    parser.add_argument("--groff", default="groff")
    parser.add_argument("--texts", help="script that makes the programs print their texts")
    parser.add_argument("--faulty", default="", help="folder of the *_faulty programs")
    parser.add_argument("--wine", help="wine, for the cmd transcripts of a .txt file")
    parser.add_argument("--form-only", metavar="REASON", help="check the form and the quotes only")
    parser.add_argument("--list", action="store_true", help="list the examples and quotes found, run nothing")
    parser.add_argument("--emulator", action="append", default=[],
                        help="one word of the command that runs a cross build's programs (repeated)")
    parser.add_argument("--claims", help="folder of the claims files: check every fact of the prose (facts.py)")
    parser.add_argument("--source", default=os.path.dirname(os.path.dirname(HERE)), help="the source folder")
    args = parser.parse_args()
    args.bin = os.path.abspath(args.bin)
    args.source = os.path.abspath(args.source)
    args.build = os.path.abspath(args.build)
    if args.texts:
        args.texts = os.path.abspath(args.texts)
    if args.faulty:
        args.faulty = os.path.abspath(args.faulty)
    document = args.document
    name = os.path.basename(document)

    problems = []
    with open(document, encoding="utf-8", errors="replace") as f:
        whole = f.read()
    for number, line in enumerate(whole.split("\n"), 1):
        for match in VERSION.finditer(line):
            if match.group(1) != args.version:
                problems.append(f"{name}:{number}: batchkit {match.group(1)}, the project's version is {args.version}")

    blocks = []
    if name.endswith(".md"):
        examples, quotes, headings = read_markdown(document, blocks)
    elif re.search(r"\.[1-9]$", name):
        if not shutil.which(args.groff):
            print(f"{name}: groff not found (Debian package groff-base): the page is not read")
            return SKIP
        examples, quotes, headings = read_page(document, args.groff, blocks)
    else:
        problems += text_form_problems(document)
        examples, quotes, headings = read_text(document, blocks)
    for example in examples:
        if example.kind != "file":
            parse_commands(example)

    if args.list:
        for example in examples:
            what = example.name if example.kind == "file" else f"{len(example.commands)} commands"
            print(f"{name}:{example.line}: {example.kind} example, {what}"
                  + (f", not run: {example.not_run}" if example.not_run else ""))
            for command in example.commands:
                print(f"    {command.line}: {command.text}")
        for quote in quotes:
            print(f"{name}:{quote.line}: quotes \"{quote.shown()}\"")
        return 0

    transcripts = [e for e in examples if e.kind != "file"]
    # A page's cmd transcripts (its Windows section) run in the Windows build, its shell
    # transcripts in the others; a text for Windows has cmd transcripts alone.
    here = "cmd" if args.wine else "shell"
    running = [e for e in transcripts if not e.not_run and (e.kind == here or name.endswith(".txt"))]
    elsewhere = [e for e in transcripts if not e.not_run and e not in running]
    files = [e for e in examples if e.kind == "file"]
    skip_reason = args.form_only
    if not skip_reason and any(e.kind == "cmd" for e in running) and not args.wine:
        skip_reason = "wine not found: its cmd examples run under wine"
    work = tempfile.mkdtemp(prefix="batchkit-doc-")
    helper = tempfile.mkdtemp(prefix="batchkit-doc-runner-")
    try:
        emulate(args, helper, work)
        if running and not skip_reason:
            for example in examples:
                if example.kind == "file":
                    with open(os.path.join(work, example.name), "wb") as f:
                        f.write("".join(plain(l) + "\n" for l in example.lines).encode("utf-8"))
            if running[0].kind == "shell":
                run_shell(running, work, helper, args)
            else:
                run_cmd(running + files, work, helper, args)
            problems += check_commands(name, running)
        if not args.wine:  # the Windows programs cannot run the script of texts; the other builds check them
            problems += check_quotes(name, quotes, headings, examples, args)
        if args.claims:
            found, notes, count = check_facts(document, name, whole, blocks, examples, args)
            problems += found
    finally:
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(helper, ignore_errors=True)

    count = count if args.claims else 0
    commands = sum(len(e.commands) for e in running)
    not_run = [e for e in transcripts if e.not_run]
    summary = f"{name}: {len(running)} examples, {commands} commands, {len(quotes)} quoted texts"
    if args.claims:
        summary += f", {count} facts"
        if notes:
            summary += "; " + "; ".join(notes)
    if elsewhere:
        summary += f"; {len(elsewhere)} examples run in the {'Linux' if args.wine else 'Windows'} build"
    if not_run:
        summary += "; not run: " + "; ".join(f"line {e.line} ({e.not_run})" for e in not_run)
    if problems:
        print("\n".join(problems))
        print(summary + f": {len(problems)} problems")
        return 1
    if args.form_only:
        print(summary + f": the form agrees; the examples do not run here: {args.form_only}")
        return 0
    if skip_reason and running:
        print(summary + f"; the examples were not run: {skip_reason}")
        return SKIP
    if not running and not quotes and not (args.claims and count):
        print(summary + ": nothing here runs, is quoted or states a fact")
        return SKIP
    print(summary + ": all agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
