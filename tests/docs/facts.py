"""The facts of a document's prose, and the check of each.

A fact is every number, every text in backticks, every file name and, in a text for
Windows, every text in double quotes that a document states outside its examples: in
its paragraphs, lists, tables and headings, and in the code blocks that are no
example (in a page: every number and file name; its bold is no fact, its quotes are
checked as the programs' texts). Each must be checked, in one of these ways:

  - it stands in a claim: the document's claims file, tests/docs/claims/DOCUMENT
    (README.md, ZEPT.1, ...), or tests/docs/claims/shared, whose claims serve every
    document that says them, holds one claim a line,

        TEXT :: KIND ARGUMENTS

    TEXT is the text exactly as the reader reads it in the document (blanks and line
    breaks alike), and covers every place where it stands; its facts are checked by
    the proof, one of
        run COMMAND    bash runs COMMAND in a scratch folder, the programs first on
                       PATH, "build" a link to the build folder and SOURCE the source
                       folder; the numbers it prints (but for those in TEXT's texts)
                       must be those of TEXT, in the order of their first appearance,
                       and its other facts must stand in what it prints. Exit status
                       77 means the build at hand cannot tell (its output says why):
                       the claim is reported as not checked here
        in FILE        FILE (of the sources, or build/NAME of the build folder) holds
                       the facts of TEXT, its numbers in their order
        in FILE /RE/   the regular expression RE matches FILE, its groups being the
                       facts of TEXT in their order
        given REASON   no command can prove it (what Windows does, say); listed in
                       every report, so keep these few
    A claim's facts that a claim within it covers are that one's to prove;
  - it is not a number, and an example of the same document shows it (in a command or
    in what a command printed), a program prints it, it is a program's name or page,
    a file of the sources or of the build folder, a name that the sources hold, a
    build option, shell code whose commands exist, a test, a package of this version,
    or the newest release's heading; capitals such as NAME in it stand for any name;
  - it is the project version, or a release's version, date or time;
  - it stands in a program's description, as the build gives it (descriptions.txt);
  - it stands in a code block quoted from a file of results, after the mark
    <!-- quoted from: bench/results/NAME.txt -->: each line of the block must be a
    whole line of that file;
  - it stands in a section whose top holds the mark <!-- pending measurement:
    bench/results/NAME.txt -->, up to the next heading: figures measured before that
    file existed, listed in every report; once the file exists, its lines must be
    quoted instead.

Anything else is an unchecked fact, and the document's test fails naming its line.
CHANGELOG.md is read up to the end of its newest release: the older ones are history.
A page's date (.TH) must be that of the release that followed its last change in git,
or of the newest release when it changed since (page_date).
"""

import bisect
import concurrent.futures
import os
import re
import shutil
import subprocess
import tempfile

CLAIM_TIMEOUT = 60  # seconds for one claim's command
CLAIM_OUTPUT = 1 << 20  # bytes that a claim's command may print, and write to each file
CLAIM_JOBS = 4  # claims proved at once

DATE = r"\d{4}-\d{2}-\d{2}"
NUMBER = re.compile(
    r"(?<![\w.])(?<!\w-)(?<!\w\()(?:" + DATE + r"|\d{1,2}:\d{2}|[-\u2212]?\d+(?:\.\d+)*(?:[\u2013-]\d+(?:\.\d+)*)?)(?![\w]|\.\d)")
FILE_NAME = re.compile(
    r"(?<![\w.\\-])/(?:[\w.-]+/)*[\w.-]*\w|(?<![\w/.\\-])(?:[A-Za-z]:\\)?(?:[\w.-]+[/\\])*[A-Za-z_][\w-]*(?:\.[\w-]+)*"
    r"\.(?:md|txt|csv|cpp|h|c|cmake|sh|py|deb|rpm|msi|zip|html|bat|BAT|cmd|exe|log|pick|[15])(?![\w.])")
MARK = re.compile(r"^\s*<!--\s*(quoted from|pending measurement):\s*(\S+)\s*-->\s*$")
RELEASE = re.compile(r"^## (\d+\.\d+\.\d+) \((" + DATE + r") (\d{2}:\d{2}) UTC\)$")


class Fact:
    def __init__(self, kind, text, start, end):
        self.kind = kind  # "number", "code" (backticks, bold), "quote" or "file"
        self.text = text
        self.start = start  # in the prose
        self.end = end


class Prose:
    """The text a document states outside its examples, with its line numbers."""

    def __init__(self):
        self.text = ""
        self.starts = []  # offset in text of each piece
        self.lines = []  # document line of each piece

    def add(self, line, text):
        self.starts.append(len(self.text))
        self.lines.append(line)
        self.text += text + "\n"

    def line_of(self, offset):
        return self.lines[bisect.bisect_right(self.starts, offset) - 1]


# ---------------------------------------------------------------------------------
# The prose of each kind of document

def block_lines(blocks):
    """Each line of a code block, and the example the block is or None: blocks as
    run_examples.py gives them, (first line, number of lines, example)."""
    return {number: example for first, count, example in blocks for number in range(first, first + count)}


def markdown_prose(lines, blocks, name):
    """The prose of a Markdown file: all but its examples and its comments."""
    in_block = block_lines(blocks)
    last = len(lines)
    if name == "CHANGELOG.md":
        releases = [k for k, l in enumerate(lines, 1) if RELEASE.match(l)]
        if len(releases) > 1:
            last = releases[1] - 1
    prose = Prose()
    for number, line in enumerate(lines[:last], 1):
        if number in in_block:
            if in_block[number] is None:  # a block for the reader: its text is prose
                prose.add(number, line)
            continue
        prose.add(number, re.sub(r"<!--.*?-->", "", line))
    return prose


def page_prose(source, blocks):
    """The lines of a page without its markup, as a reader reads them."""
    in_block = block_lines(blocks)
    prose = Prose()
    section = ""
    for number, line in enumerate(source, 1):
        if line.startswith(".SH"):
            section = line
        if in_block.get(number) is not None or line.startswith('.\\"') or line in (".EX", ".EE"):
            continue
        if section == ".SH DIAGNOSTICS" and number > 1 and source[number - 2] == ".TP":
            continue  # a message as a tag: checked as a program's text
        prose.add(number, unmarked(line))
    return prose


def unmarked(line):
    """A line of a page as text: requests and font changes gone, escapes read. Its
    facts are its numbers and file names; its quotes are checked as programs' texts."""
    if line.startswith((".TH ", ".IP")):
        return ""  # the version and the date have checks of their own; a list's mark and indent
    line = line.replace("\\ ", "\0")  # a blank that does not split words
    request = re.match(r"^\.([A-Z]{1,2})\b\s*(.*)$", line)
    if request:
        words = [w.strip('"') for w in re.findall(r'"[^"]*"|\S+', request.group(2))]
        alternating = len(request.group(1)) == 2 and request.group(1) not in ("SH", "SS", "TP", "IP", "PP", "RS",
                                                                                "RE", "LP")
        line = ("" if alternating else " ").join(words)
    for escape, text in (("\\-", "-"), ("\\(aq", "'"), ("\\(lq", "\u201c"), ("\\(rq", "\u201d"), ("\\(dq", '"'),
                         ("\\(bu", "*"), ("\\e", "\\"), ("\\&", ""), ("\0", " ")):
        line = line.replace(escape, text)
    return re.sub(r"\\f[BIRP]", "", line)


def text_prose(lines, blocks):
    """The lines of a text in CR LF but for its examples."""
    in_block = block_lines(blocks)
    prose = Prose()
    for number, line in enumerate(lines, 1):
        if in_block.get(number) is None:
            prose.add(number, line.rstrip("\r"))
    return prose


# ---------------------------------------------------------------------------------
# Facts

def facts_of(text, quotes_are_facts):
    """The facts of a text: numbers, backticked texts, quoted texts, file names."""
    facts = []
    taken = []  # spans that hold a fact already

    def free(start, end):
        return not any(s < end and start < e for s, e in taken)

    for match in re.finditer(r"`([^`\n]+)`", text):
        facts.append(Fact("code", match.group(1), match.start(), match.end()))
        taken.append((match.start(), match.end()))
    for match in re.finditer(r'"([^"\n]+)"|\u201c([^\u201d]+)\u201d', text):
        if free(match.start(), match.end()):
            if quotes_are_facts and match.group(1):
                facts.append(Fact("quote", match.group(1), match.start(), match.end()))
            taken.append((match.start(), match.end()))  # quotes of programs' texts: checked as such
    for match in re.finditer(r"(?m)^\s*\d+\.(?=\s)", text):  # the number of a list's item
        taken.append((match.start(), match.end()))
    for match in re.finditer(r"\]\([^)]*\)", text):  # link targets
        taken.append((match.start(), match.end()))
    for match in FILE_NAME.finditer(text):
        if free(match.start(), match.end()):
            facts.append(Fact("file", match.group(0), match.start(), match.end()))
            taken.append((match.start(), match.end()))
    for match in NUMBER.finditer(text):
        if free(match.start(), match.end()):
            facts.append(Fact("number", match.group(0), match.start(), match.end()))
    return sorted(facts, key=lambda f: f.start)


class Context:
    """What the checks of one document know: the programs, the sources, the build."""

    def __init__(self, args, examples, texts):
        self.args = args
        self.source = args.source
        self.examples_text = "\n".join(
            part for e in examples if not e.not_run
            for part in ([plain_lines(e)] + [c.got.decode("utf-8", "replace") for c in e.commands if c.got]))
        self.texts = texts  # a function giving what the programs print
        self.programs = read_lines(os.path.join(args.build, "programs.txt"))
        self.descriptions = [l.split("\t", 1)[1] for l in read_lines(os.path.join(args.build, "descriptions.txt"))
                             if "\t" in l]
        self._tracked = None
        self._sources = None
        self._tests = None

    def test_named(self, name):
        """Whether ctest knows a test of this name (placeholders allowed)."""
        if self._tests is None:
            try:
                result = subprocess.run(["ctest", "--test-dir", self.args.build, "-N"], capture_output=True,
                                        text=True, timeout=60)
                self._tests = re.findall(r"Test\s+#\d+: (\S+)", result.stdout)
            except (OSError, subprocess.TimeoutExpired):
                self._tests = []
        pattern = placeholder_pattern(name) or re.compile("^" + re.escape(name) + "$")
        return any(pattern.match(t) or t.startswith(name + ".") for t in self._tests)

    def shell_code(self, text):
        """Whether bash reads text as code, and each command it names exists."""
        script = 'bash -n -c "$1" 2>/dev/null || exit 1; shift; for w; do type -t "$w" >/dev/null || exit 1; done'
        words = [re.sub(r"^(?:sudo\s+)?(?:\w+=\S*\s+)*", "", part.strip()).split(" ")[0]
                 for part in re.split(r"[;|&]+|\$\(|\(|\)|\bthen\b|\bdo\b|!", text)]
        words = [w for w in words if w and not re.match(r"^\w+=", w)]
        if not words:
            return False
        words = [w for w in words if not existing_file(w, self)]
        env = dict(os.environ, PATH=self.args.bin + os.pathsep + os.environ.get("PATH", ""))
        return subprocess.run(["bash", "-c", script, "check", text] + words, env=env,
                                              cwd=self.args.build, stdin=subprocess.DEVNULL,
                                              capture_output=True).returncode == 0

    def tracked(self):
        if self._tracked is None:
            try:
                result = subprocess.run(["git", "-C", self.source, "ls-files"], capture_output=True, text=True,
                                        check=True)
                self._tracked = result.stdout.split("\n")
            except (OSError, subprocess.CalledProcessError):
                self._tracked = [os.path.relpath(os.path.join(d, f), self.source)
                                 for d, _, files in os.walk(self.source) if "/build" not in d for f in files]
        return self._tracked

    def sources_text(self):
        """Every tracked file but the documents and the claims, for the names they hold."""
        if self._sources is None:
            parts = []
            for path in self.tracked():
                if not path or re.search(r"^[^/]*\.md$|^README-Windows\.txt$|^man/.*\.[1-9]$", path) \
                        or path.startswith(("fuzz/corpus/", "tests/docs/claims/")):
                    continue
                try:
                    with open(os.path.join(self.source, path), encoding="utf-8", errors="replace") as f:
                        parts.append(f.read())
                except OSError:
                    pass
            self._sources = "\n".join(parts)
        return self._sources


def plain_lines(example):
    return "\n".join("".join(s.text for s in line) for line in example.lines)


def read_lines(path):
    try:
        with open(path, encoding="utf-8") as f:
            return [l for l in f.read().split("\n") if l]
    except OSError:
        return []


def derived(fact, context, releases):
    """Why a fact needs no claim, or None. releases: (version, date, time), newest first."""
    bare = fact.text.strip()
    version = context.args.version
    if fact.kind == "number":
        if bare == version:
            return "the project version"
        return "a release heading" if any(bare in release for release in releases) else None
    for reason, holds in NAME_CHECKS:
        if holds(bare, fact, context, releases):
            return reason
    return None


def is_version(text, fact, context, releases):
    version = context.args.version
    return text in (version, f"{version}-1", f"batchkit {version}")


def is_program(text, fact, context, releases):
    name = re.sub(r"\(\d\)$|\.(?:exe|bat|BAT)$", "", text).lower()
    return name in (p.lower() for p in context.programs)


def is_page_as_html(text, fact, context, releases):
    page = re.fullmatch(r"(?:doc\\)?(\w+\.[1-9])\.html", text)
    return bool(page) and os.path.exists(os.path.join(context.source, "man", page.group(1)))


def is_package(text, fact, context, releases):
    version = re.escape(context.args.version)
    version = "(?:" + version + "|VERSION)"
    return re.fullmatch(r"(?:build[\w-]*/)?(?:batchkit_" + version + r"-1_[a-z0-9]+\.deb|batchkit-" + version
                        + r"-windows-x86(?:_64)?(?:\.msi|\.zip)?|batchkit-" + version + r"-1\.\w+(?:\.rpm)?)",
                        text) is not None


def is_newest_heading(text, fact, context, releases):
    heading = RELEASE.match(text)
    return bool(heading and releases) and heading.groups() == tuple(releases[0])


def is_build_option(text, fact, context, releases):
    option = re.match(r"^-D(\w+)=", text)
    return bool(option) and re.search(r"(?<!\w)" + option.group(1) + r"(?!\w)", context.sources_text()) is not None


def in_examples(text, fact, context, releases):
    return bool(text) and stands_in(text, context.examples_text)


def printed(text, fact, context, releases):
    if fact.kind == "file" or not text:
        return False
    return any(re.search(r"(?<!\w)" + re.escape(text) + r"(?!\w)", context.texts(timing))
               or (PLACEHOLDER.search(text) and stands_in(text, context.texts(timing))) for timing in (False, True))


def is_file(text, fact, context, releases):
    return existing_file(text, context)


def in_sources(text, fact, context, releases):
    """A name the sources hold; a text with blanks as it stands there."""
    if fact.kind == "file":
        return False
    name = re.sub(r"^(\w+)\(.*\)$", r"\1", text)  # a call: its function
    if " " in name:
        return name in context.sources_text()
    if re.match(r"^[A-Z][a-z]+\d*$", name):
        return False  # a word such as a message's: a program prints it, or a claim says why
    return re.search(r"(?<![\w.-])" + re.escape(name) + r"(?![\w-])", context.sources_text()) is not None \
        or bool(PLACEHOLDER.search(name) and stands_in(name, context.sources_text()))


def is_shell_code(text, fact, context, releases):
    return fact.kind != "file" and " " in text and context.shell_code(text)


def is_command(text, fact, context, releases):
    return fact.kind != "file" and " " not in text and shutil.which(text) is not None


def is_test(text, fact, context, releases):
    return fact.kind != "file" and " " not in text and (
        context.test_named(text) or os.path.isfile(os.path.join(context.args.build, "tests", text)))


NAME_CHECKS = [
    ("the project version", is_version),
    ("a program", is_program),
    ("a page, as HTML", is_page_as_html),
    ("a package of this version", is_package),
    ("the newest release's heading", is_newest_heading),
    ("a build option", is_build_option),
    ("an example shows it", in_examples),
    ("a program prints it", printed),
    ("a file", is_file),
    ("a name of the sources", in_sources),
    ("shell code whose commands exist", is_shell_code),
    ("a command", is_command),
    ("a test", is_test),
]


PLACEHOLDER = re.compile(r"NAME|PATH|TRIPLET|TARGET|SHAPE|DOCUMENT|VERSION|REASON|X\.Y\.Z|\*|(?<![A-Za-z])N(?![A-Za-z])")


def placeholder_pattern(text):
    """A name with placeholders in capitals (programs/NAME.cpp) as a pattern of names."""
    if not PLACEHOLDER.search(text):
        return None
    pieces = re.split("(" + PLACEHOLDER.pattern + ")", text)
    return re.compile("^" + "".join(r"[\w.${}-]*" if PLACEHOLDER.fullmatch(p) else re.escape(p) for p in pieces) + "$")


def stands_in(text, content):
    """Whether text, whose capitals may be placeholders, stands in content."""
    if text in content:
        return True
    pattern = placeholder_pattern(text)
    return bool(pattern) and re.search(pattern.pattern[1:-1], content) is not None


def existing_file(text, context):
    path = text.rstrip("/").replace("\\", "/")
    if not path or " " in path:
        return False
    pattern = placeholder_pattern(path)
    if pattern:
        tracked = context.tracked()
        return any(pattern.match(t) or pattern.match(os.path.basename(t)) for t in tracked) \
            or any(pattern.match(os.path.dirname(t)) for t in tracked) \
            or any(pattern.match(p) or pattern.match("build/bin/" + p) for p in context.programs)
    build = re.match(r"^build(?:-[\w-]+)?/", path)  # the build folder, or one of another build
    if build:
        return os.path.exists(os.path.join(context.args.build, path[build.end():]))
    if os.path.exists(os.path.join(context.source, path)):
        return True
    return "/" not in path and any(os.path.basename(t) == path for t in context.tracked())


# ---------------------------------------------------------------------------------
# Claims

class Claim:
    def __init__(self, where, text, kind, argument, shared):
        self.where = where  # file and line of the claim
        self.shared = shared  # of the claims every document may use
        self.text = text
        self.kind = kind
        self.argument = argument
        self.spans = []


def read_claims(path, shared=False):
    claims, problems = [], []
    if not os.path.exists(path):
        return claims, problems
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f.read().split("\n"), 1):
            if not line.strip() or line.startswith("#"):
                continue
            text, sep, proof = line.partition(" :: ")
            kind, _, argument = proof.strip().partition(" ")
            if not sep or kind not in ("run", "in", "given") or not argument.strip():
                problems.append(f"{path}:{number}: not a claim (TEXT :: run|in|given ...)")
                continue
            where = f"claims/{os.path.basename(path)}:{number}"
            claims.append(Claim(where, text.strip(), kind, argument.strip(), shared))
    return claims, problems


def claim_pattern(text):
    return re.compile(r"\s+".join(re.escape(w) for w in text.split()))


def ordered(facts, output):
    """Whether output holds the facts' texts in this order, numbers as whole numbers."""
    position = 0
    for fact in facts:
        text = fact.text.replace("\u2212", "-")
        pattern = re.escape(text)
        if fact.kind == "number":
            pattern = r"(?<![\d.])" + pattern + r"(?![\d]|\.\d)"
        match = re.compile(pattern).search(output, position)
        if not match:
            return False
        position = match.end()
    return True


def prove(claim, facts, context, scratch):
    """None when the claim holds, else why not; ("skip", why) when it cannot be told here."""
    if claim.kind == "given":
        return None
    if claim.kind == "in":
        name, _, regex = claim.argument.partition(" ")
        path = os.path.join(context.args.build, name[6:]) if name.startswith("build/") \
            else os.path.join(context.source, name)
        try:
            with open(path, encoding="utf-8", errors="replace", newline="") as f:
                content = f.read()
        except OSError:
            return f"{name} cannot be read"
        if regex:
            match = re.search(regex.strip("/"), content, re.MULTILINE)
            if not match:
                return f"{regex} matches nothing in {name}"
            wanted = [f.text.replace("\u2212", "-") for f in facts]
            if list(match.groups()) != wanted:
                return f"{name} gives {', '.join(match.groups())}, the document {', '.join(wanted)}"
            return None
        numbers = [f for f in facts if f.kind == "number"]
        found = ordered(numbers, content) and all(stands_in(f.text, content) for f in facts if f.kind != "number")
        return None if found else f"{name} does not hold {', '.join(f.text for f in facts)}"
    if getattr(context.args, "emulator", None):
        return ("skip", "a cross build: the native build runs the claims' commands")
    env = dict(os.environ, PATH=context.args.bin + os.pathsep + os.environ.get("PATH", ""),
               SOURCE=context.source, LC_ALL="C.UTF-8")
    try:
        # Files it writes, and what it prints, are capped.
        capped = (f"ulimit -f {CLAIM_OUTPUT // 512}; ( {claim.argument}\n) 2>&1 | head -c {CLAIM_OUTPUT};"
                  " exit ${PIPESTATUS[0]}")
        result = subprocess.run(["bash", "-c", capped], cwd=scratch, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=CLAIM_TIMEOUT)
    except subprocess.TimeoutExpired:
        return f"the command took more than {CLAIM_TIMEOUT} seconds"
    output = result.stdout.decode("utf-8", errors="replace")
    if result.returncode == 77:
        return ("skip", output.strip().split("\n")[-1])
    # The numbers printed are exactly those of the claim; its other facts stand there too.
    bare = output  # the digits of the claim's texts are not numbers of their own
    for fact in facts_of(claim.text, True):
        if fact.kind != "number":
            bare = bare.replace(fact.text, " ")
    printed = distinct(m.group(0) for m in NUMBER.finditer(bare))
    numbers = distinct(f.text.replace("\u2212", "-") for f in facts if f.kind == "number")
    if printed == numbers and all(f.text in output for f in facts if f.kind != "number"):
        return None
    return f"its command printed:\n      " + "\n      ".join(output.rstrip("\n").split("\n")[-8:])


def distinct(texts):
    """The texts in the order of their first appearance, each once."""
    return list(dict.fromkeys(texts))


def releases_of(source):
    found = []
    for line in read_lines(os.path.join(source, "CHANGELOG.md")):
        match = RELEASE.match(line)
        if match:
            found.append(match.groups())
    return found


# ---------------------------------------------------------------------------------

def check(document, name, prose, examples, args, texts, quotes_are_facts=False):
    """Problems (lines of a report) and notes for the summary."""
    context = Context(args, examples, texts)
    facts = facts_of(prose.text, quotes_are_facts)
    claims, problems = read_claims(os.path.join(args.claims, name))
    shared, more = read_claims(os.path.join(args.claims, "shared"), shared=True)
    claims += shared
    problems += more
    releases = releases_of(args.source)
    marks = measured_marks(prose, document, args.source)
    problems += marks.problems
    covered = []  # (start, end, claim)
    for claim in claims:
        for match in claim_pattern(claim.text).finditer(prose.text):
            claim.spans.append((match.start(), match.end()))
            covered.append((match.start(), match.end(), claim))
    for description in context.descriptions:  # each program's, from the build
        for match in claim_pattern(description).finditer(prose.text):
            covered.append((match.start(), match.end(), None))
    notes = []
    to_prove = []  # (claim, its facts)
    for claim in claims:
        if not claim.spans:
            if not claim.shared:
                problems.append(f"{claim.where}: claims \"{claim.text}\", which {name} does not say (any more)")
            continue
        start, end = claim.spans[0]
        # Its facts, but for those of a claim within it, which that one proves.
        inner = [(s, e) for s, e, other in covered if other not in (None, claim) and start <= s and e <= end
                 and (s, e) != (start, end)]
        within = [f for f in facts if start <= f.start and f.end <= end
                  and (f.kind == "number" or not derived(f, context, []))]
        own = [f for f in within if not any(s <= f.start and f.end <= e for s, e in inner)]
        if own:
            to_prove.append((claim, within))
        elif not claim.shared:
            problems.append(f"{claim.where}: \"{claim.text}\" holds no fact that needs a claim")
    scratch = tempfile.mkdtemp(prefix="batchkit-facts-")
    try:
        def proof(job):
            """The claim's proof in a scratch folder of its own."""
            index, (claim, own) = job
            folder = os.path.join(scratch, str(index))
            os.mkdir(folder)
            os.symlink(os.path.abspath(args.build), os.path.join(folder, "build"))
            return prove(claim, own, context, folder)

        with concurrent.futures.ThreadPoolExecutor(max_workers=CLAIM_JOBS) as pool:
            outcomes = list(pool.map(proof, enumerate(to_prove)))
        for (claim, own), why in zip(to_prove, outcomes):
            if isinstance(why, tuple):
                notes.append(f"not checked here: \"{claim.text}\" ({why[1]})")
            elif why:
                problems.append(f"{name}:{prose.line_of(claim.spans[0][0])}: \"{claim.text}\" is not what"
                                f" {claim.kind} {claim.argument} gives ({claim.where}): {why}")
            elif claim.kind == "given":
                notes.append(f"given: \"{claim.text}\"")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    unchecked = []
    for fact in facts:
        if any(s <= fact.start and fact.end <= e for s, e, _ in covered) or marks.covers(fact):
            continue
        if derived(fact, context, releases):
            continue
        unchecked.append(fact)
    for fact in unchecked:
        problems.append(f"unchecked fact {fact.text} at {name}:{prose.line_of(fact.start)}")
    notes += marks.notes
    return problems, notes, len(facts)


class Marks:
    def __init__(self):
        self.spans = []
        self.problems = []
        self.notes = []

    def covers(self, fact):
        return any(s <= fact.start and fact.end <= e for s, e in self.spans)


def measured_marks(prose, document, source):
    """The blocks and tables after a mark "quoted from" or "pending measurement"."""
    marks = Marks()
    with open(document, encoding="utf-8", errors="replace") as f:
        lines = f.read().split("\n")
    for number, line in enumerate(lines, 1):
        match = MARK.search(line)
        if not match:
            continue
        kind, results = match.groups()
        # A quote holds the block after the mark; pending figures hold the section.
        body = []  # (line number, text)
        k = number
        while k < len(lines) and (kind == "pending measurement" or not body or lines[k].strip()):
            if kind == "pending measurement" and lines[k].startswith("#"):
                break
            if lines[k].strip():
                body.append((k + 1, lines[k]))
            k += 1
        path = os.path.join(source, results)
        if kind == "pending measurement":
            if os.path.exists(path):
                marks.problems.append(f"{os.path.basename(document)}:{number}: {results} exists: quote its lines"
                                      " instead of the figures measured before it")
            marks.notes.append(f"pending measurement: lines {body[0][0]}-{body[-1][0]} ({results})" if body else "")
        else:
            figures = set(read_lines(path))
            if not figures:
                marks.problems.append(f"{os.path.basename(document)}:{number}: {results} cannot be read")
            for at, text in body:
                if text.strip() and text.strip() not in {f.strip() for f in figures}:
                    marks.problems.append(f"{os.path.basename(document)}:{at}: \"{text.strip()}\" is no line of"
                                          f" {results}")
        first, last = (body[0][0], body[-1][0]) if body else (0, -1)
        for index, at in enumerate(prose.lines):
            if first <= at <= last:
                start = prose.starts[index]
                end = prose.starts[index + 1] if index + 1 < len(prose.starts) else len(prose.text)
                marks.spans.append((start, end))
    return marks


# ---------------------------------------------------------------------------------
# A page's date

def page_date(document, source):
    """Problems and notes: the .TH date is the release that followed the page's last
    change in git, or the newest release when the page changed since."""
    with open(document, encoding="utf-8") as f:
        title = re.search(r"^\.TH \S+ \d (\S+)", f.read(), re.MULTILINE)
    name = os.path.basename(document)
    releases = [(int(subprocess.run(["date", "-u", "-d", f"{d} {t}", "+%s"], capture_output=True, text=True,
                                    check=True).stdout), d) for _, d, t in releases_of(source)]
    if not title or not releases:
        return [f"{name}: no .TH date, or no release in CHANGELOG.md"], []
    relative = os.path.relpath(os.path.abspath(document), source)
    try:
        last = subprocess.run(["git", "-C", source, "log", "-1", "--format=%ct", "--", relative],
                              capture_output=True, text=True, check=True).stdout.strip()
        changed = subprocess.run(["git", "-C", source, "status", "--porcelain", "--", relative],
                                 capture_output=True, text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return [], ["the page's date not checked: no git history here"]
    if not last:
        return [], ["the page's date not checked: the page is not in git yet"]
    following = [(when, day) for when, day in releases if when >= int(last)]  # newest first
    expected = releases[0][1] if changed or not following else following[-1][1]
    if title.group(1) != expected:
        return [f"{name}: dated {title.group(1)}, but the release after its last change is of {expected}"
                " (CHANGELOG.md)"], []
    return [], []
