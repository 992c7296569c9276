"""The web page in headless Chromium: typing into the editor shows the listing with its carets,
the diagnostics and the object file; the 8085 works too; a downloaded object file has the
native program's bytes; and the scripting hook gives the native programs' files, console text
and exit status for every example, golden and regression source and every example of the
manual.

    playground_test.py PLAYGROUND_DIR NATIVE_BUILD_DIR SOURCE_DIR

Exit status 77, after a line saying why, when a tool it needs is missing."""

import base64
import functools
import glob
import http.server
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import zipfile

SKIPPED = 77


def skip(reason):
    print("browser test skipped: " + reason)
    sys.exit(SKIPPED)


try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import Select, WebDriverWait
except ImportError:
    skip("python3-selenium not found")

CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"
CHROMEDRIVER = shutil.which("chromedriver") or "/usr/bin/chromedriver"
# One time zone for the page and the native programs, and one modification time for every
# source, so that only the stamp line's time of assembly may differ.
SOURCE_TIME = 981173106  # 2001-02-03 04:05:06 UTC
# The time of assembly in a listing's stamp line, blanked before listings are compared; the
# one pattern the host comparison, the packages check and the suite use too.
ASSEMBLED = re.compile(open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                         "listing-clock.ere"), "rb").read().strip())

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def comparable(name, data):
    return ASSEMBLED.sub(b"Assembled: (clock)", data) if name.upper().endswith(".LST") else data


def project_folder(prefix, project):
    """A scratch folder holding the project's files (name to bytes), each written at SOURCE_TIME."""
    folder = tempfile.mkdtemp(prefix=prefix)
    for file_name, data in project.items():
        path = os.path.join(folder, file_name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(data)
        os.utime(path, (SOURCE_TIME, SOURCE_TIME))
    return folder


def run_native(program, name, source, args, project=None):
    """The native program on the source, beside the project's other files (name to bytes), in a
    scratch folder: the files it wrote, its console and status."""
    project = dict(project or {})
    project[name] = source
    folder = project_folder("playground-native-", project)
    try:
        # As the hook names the source: a name the switch scanner would cut goes as --source.
        first = "--source=" + name if re.search(r"[+\- ]", name) else name
        done = subprocess.run([program, first] + args, cwd=folder, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        files = {}
        for entry in sorted(os.listdir(folder)):
            if entry not in project and os.path.isfile(os.path.join(folder, entry)):
                with open(os.path.join(folder, entry), "rb") as data:
                    files[entry] = data.read()
        return {"files": files, "console": done.stdout, "status": done.returncode}
    finally:
        shutil.rmtree(folder)


def serve(folder):
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    handler = functools.partial(Quiet, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def start_browser(downloads):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    profile = tempfile.mkdtemp(prefix="playground-profile-")
    flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--user-data-dir=" + profile]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")
    for flag in flags:
        options.add_argument(flag)
    options.add_experimental_option("prefs", {"download.default_directory": downloads,
                                              "download.prompt_for_download": False})
    driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    driver.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    driver.set_script_timeout(600)
    return driver, profile


# Calls the hook for each case in the page and hands back its outcomes, files in base64.
HOOK_SCRIPT = """
const cases = arguments[0], done = arguments[arguments.length - 1];
const base64 = bytes => { let text = ''; for (const b of bytes) text += String.fromCharCode(b); return btoa(text); };
(async () => {
  const outcomes = [];
  for (const c of cases) {
    try {
      const source = Uint8Array.from(atob(c.source), ch => ch.charCodeAt(0));
      const files = {};
      for (const [name, bytes] of Object.entries(c.files)) files[name] = Uint8Array.from(atob(bytes), ch => ch.charCodeAt(0));
      const r = await window.assemble(c.cpu, source, c.args, {name: c.name, time: c.time, files});
      const written = {};
      for (const [name, bytes] of Object.entries(r.files)) written[name] = base64(bytes);
      outcomes.push({files: written, console: r.console, status: r.status, listing: r.listing,
                     object: r.object, image: r.image ? base64(r.image) : null});
    } catch (e) { outcomes.push({error: String(e && e.stack || e)}); }
  }
  done(outcomes);
})();
"""


def example_files(lines, at):
    """The project files (name to bytes) in the `asm NAME` and `hex NAME` blocks among the
    blocks that follow an example's source, whose closing fence is lines[at - 1]."""
    files = {}
    while True:
        while at < len(lines) and not lines[at].strip():
            at += 1
        if at >= len(lines) or not lines[at].strip().startswith("```"):
            return files
        info = lines[at].strip()[3:].strip()
        body = []
        at += 1
        while at < len(lines) and not lines[at].strip().startswith("```"):
            body.append(lines[at])
            at += 1
        at += 1
        if info.startswith("asm "):
            files[info[4:].strip()] = "".join(line + "\r\n" for line in body).encode("utf-8")
        elif info.startswith("hex "):
            files[info[4:].strip()] = bytes(int(pair, 16) for line in body for pair in line.split())


def hook_cases(source_dir):
    """(label, program, name, source bytes, arguments, other files) for every source the suite
    knows."""
    cases = []
    sources = (sorted(glob.glob(os.path.join(source_dir, "examples", "*.asm"))) +
               sorted(glob.glob(os.path.join(source_dir, "tests", "golden", "*", "*.asm"))) +
               sorted(glob.glob(os.path.join(source_dir, "tests", "regress", "*.asm"))))
    for path in sources:
        relative = os.path.relpath(path, source_dir)
        base = os.path.basename(path)
        if "/z80/" in relative or base in ("blink.asm", "hello.asm", "hellocpm.asm"):
            programs = ["crossz80"]
        elif "/i8085/" in relative or base in ("blink85.asm", "hello85.asm"):
            programs = ["cross85"]
        else:
            programs = ["crossz80", "cross85"]
        with open(path, "rb") as data:
            source = data.read()
        first = source.split(b"\n", 1)[0].decode("latin-1")
        switches = re.findall(r"args=(\S+)", first)
        for program in programs:
            for images in ([], ["--binary", "--com", "--symbols=equ"]):
                cases.append((relative + " " + " ".join(images), program, "TEST.ASM", source,
                              ["+D"] + switches + images, {}))
    for manual in sorted(glob.glob(os.path.join(source_dir, "docs", "*.md"))):
        with open(manual, encoding="utf-8") as text:
            lines = text.read().splitlines()
        for index, line in enumerate(lines):
            check = re.match(r"\s*<!--\s*check\s+(crossz80|cross85)(.*?)-->\s*$", line)
            if not check:
                continue
            at = index + 1
            while at < len(lines) and not lines[at].strip():
                at += 1
            if at >= len(lines) or lines[at].strip() != "```asm":
                continue
            body = []
            for inner in lines[at + 1:]:
                if inner.strip() == "```":
                    break
                body.append(inner)
            source = "".join(part + "\r\n" for part in body).encode("utf-8")
            cases.append(("%s:%d" % (os.path.relpath(manual, source_dir), index + 1),
                          check.group(1), "TEST.ASM", source, check.group(2).split(),
                          example_files(lines, at + len(body) + 2)))
    # A source long enough to spill pass one's data into spill files.
    big = "".join(" .ORG %d\r\nL%d: LD A,%d\r\n JP L%d\r\n .DB 1,2,3\r\n" % (i * 8, i, i % 256, i)
                  for i in range(3000)).encode("ascii")
    cases.append(("large source", "crossz80", "BIG.ASM", big, ["-L"], {}))
    # A source whose name the switch scanner would cut at its '-'.
    cases.append(("a name with a '-'", "crossz80", "MY-PROG.ASM", b" LD A,5\r\n", ["+AM"], {}))
    # A run that ends in a refusal: an unknown long option, status 2.
    cases.append(("unknown long option", "cross85", "TEST.ASM", b" NOP\r\n", ["--no-such-option"], {}))
    return cases


def check_hook(driver, native_build, source_dir):
    cases = hook_cases(source_dir)
    batch = 40
    for start in range(0, len(cases), batch):
        chunk = cases[start:start + batch]
        outcomes = driver.execute_async_script(HOOK_SCRIPT, [
            {"cpu": "z80" if program == "crossz80" else "8085", "name": name,
             "source": base64.b64encode(source).decode("ascii"), "args": args,
             "files": {key: base64.b64encode(data).decode("ascii") for key, data in files.items()},
             "time": SOURCE_TIME * 1000} for _, program, name, source, args, files in chunk])
        for (label, program, name, source, args, files), page in zip(chunk, outcomes):
            what = "%s %s (%s)" % (program, label, " ".join(args))
            if "error" in page:
                fail(what + ": the hook failed: " + page["error"])
                continue
            native = run_native(os.path.join(native_build, program), name, source, args, files)
            if files and any(b"file not found" in text for text in
                             [native["console"]] + list(native["files"].values())):
                fail("%s: the project's files %s were not all found" % (what, sorted(files)))
            page_files = {key: base64.b64decode(value) for key, value in page["files"].items()}
            if sorted(page_files) != sorted(native["files"]):
                fail("%s: the page wrote %s, the program %s" % (what, sorted(page_files), sorted(native["files"])))
            for key in native["files"]:
                if key in page_files and comparable(key, page_files[key]) != comparable(key, native["files"][key]):
                    fail("%s: %s differs from the program's" % (what, key))
            if page["console"].encode("utf-8") != native["console"]:
                fail("%s: the console differs:\n%s\n--- the program's:\n%s" %
                     (what, page["console"], native["console"].decode("latin-1")))
            if page["status"] != native["status"]:
                fail("%s: status %s, the program's %s" % (what, page["status"], native["status"]))
            listing = [key for key in native["files"] if key.upper().endswith(".LST")]
            if listing and page["listing"].encode("utf-8") != page_files.get(listing[0]):
                fail(what + ": the hook's listing text is not its listing file")
            objects = [key for key in native["files"] if key.upper().endswith(".OBJ")]
            if objects and page["object"].encode("utf-8") != page_files.get(objects[0]):
                fail(what + ": the hook's object text is not its object file")
            images = [key for key in native["files"] if key.upper().endswith(".BIN")]
            if images and (page["image"] is None or base64.b64decode(page["image"]) != page_files.get(images[0])):
                fail(what + ": the hook's image is not its memory image")
    projects = sum(1 for case in cases if case[5])
    if not projects:
        fail("no example of the manual brought files of its project")
    print("hook: %d runs compared with the native programs, %d with project files" %
          (len(cases), projects))


def assembled_number(driver):
    return driver.find_element(By.TAG_NAME, "body").get_attribute("data-assembled")


def wait_for_run(driver, before):
    WebDriverWait(driver, 60).until(lambda d: assembled_number(d) not in (None, before))


def editor_content(driver):
    return driver.find_element(By.CSS_SELECTOR, "#source .cm-content")


def type_source(driver, text):
    """Types the text into the editor in place of what it holds, as a user would: a new line
    starts at the left margin and Tab puts a tab."""
    editor = editor_content(driver)
    editor.click()
    before = assembled_number(driver)
    ActionChains(driver).key_down(Keys.CONTROL).send_keys("a").key_up(Keys.CONTROL).send_keys(Keys.DELETE).perform()
    editor.send_keys(text)
    driver.execute_async_script("window.playground.run().then(arguments[arguments.length - 1])")
    wait_for_run(driver, before)


def shown(driver, part):
    return driver.execute_script("return window.playground.shown()[arguments[0]]", part)


def wait_download(downloads, name):
    target = os.path.join(downloads, name)
    deadline = time.time() + 30
    while time.time() < deadline and not (os.path.exists(target) and os.path.getsize(target) >= 0 and
                                          not os.path.exists(target + ".crdownload")):
        time.sleep(0.2)
    if not os.path.exists(target):
        fail("%s was not downloaded: %s" % (name, os.listdir(downloads)))
        return None
    time.sleep(0.3)
    with open(target, "rb") as data:
        return data.read()


FIGURES = {}


def check_page(driver, native_build, downloads):
    WebDriverWait(driver, 60).until(lambda d: assembled_number(d))
    FIGURES["cold"] = driver.execute_script("return window.playground.timings().firstShown")
    if "0100 3A" not in shown(driver, "listing"):
        fail("the page's first listing is not the sample's:\n" + shown(driver, "listing"))

    z80 = " .ORG 100H\nSTART: LD A,5\n JP FOO\n LD B,300\n .END\n"
    type_source(driver, z80)
    WebDriverWait(driver, 30).until(lambda d: "FOO" in shown(d, "listing") and "range" in shown(d, "listing"))
    listing = shown(driver, "listing").split("\n")
    at = next((i for i, line in enumerate(listing) if "JP FOO" in line), None)
    if at is None or listing[at + 1].rstrip() != " " * 33 + "^" or \
            "undefined symbol on second pass" not in listing[at + 2]:
        fail("the listing does not put the caret under FOO:\n" + "\n".join(listing))
    items = driver.find_elements(By.CSS_SELECTOR, "#diagnostics li")
    lines = sorted(int(item.get_attribute("data-line")) for item in items)
    if lines != [3, 4]:
        fail("the diagnostics list names lines %s, not 3 and 4: %s" % (lines, [i.text for i in items]))
    if ":070100003E05C30000062CC0" not in shown(driver, "object"):
        fail("the object file is not shown:\n" + shown(driver, "object"))
    if "START   =0100" not in shown(driver, "symbols"):
        fail("the symbol table is not shown:\n" + shown(driver, "symbols"))
    for item in items:
        if item.get_attribute("data-line") == "4":
            item.click()
            offset = driver.execute_script("return window.playground.cursor().offset")
            # The caret of a value out of range stands after the operand.
            caret = z80.index("300") + 3
            if offset != caret:
                fail("the diagnostic of line 4 jumps to offset %s, not to its caret at %d" % (offset, caret))

    before = assembled_number(driver)
    Select(driver.find_element(By.ID, "cpu")).select_by_value("8085")
    wait_for_run(driver, before)
    i8085 = " .ORG 100H\nSTART: MVI A,5\n JMP NOWHERE\n DB 1\n .END\n"
    type_source(driver, i8085)
    WebDriverWait(driver, 30).until(lambda d: "NOWHERE" in shown(d, "listing"))
    if not driver.find_elements(By.CSS_SELECTOR, "#diagnostics li"):
        fail("the 8085 run shows no diagnostics:\n" + shown(driver, "console"))
    driver.find_element(By.ID, "download-obj").click()
    downloaded = wait_download(downloads, "PROGRAM.OBJ")
    if downloaded is None:
        return
    native = run_native(os.path.join(native_build, "cross85"), "PROGRAM.ASM",
                        i8085.replace("\n", "\r\n").encode("ascii"), ["--diagnostic-format=vc"])
    if downloaded != native["files"].get("PROGRAM.OBJ"):
        fail("the downloaded object file differs from cross85's:\n%r\n%r" % (downloaded, native["files"].get("PROGRAM.OBJ")))
    print("page: editor, listing, diagnostics, object, 8085 and download checked")


def hover_text(driver, element, tooltip):
    """The text of the tooltip that hovering over the element shows, or None."""
    ActionChains(driver).move_to_element(element).perform()
    try:
        WebDriverWait(driver, 10).until(lambda d: d.find_elements(By.CSS_SELECTOR, tooltip))
    except Exception:
        return None
    return driver.find_element(By.CSS_SELECTOR, tooltip).text


# A tab-indented source as a user types it, with a fault at a known character: FOO is undefined.
TABBED = "\t.ORG\t100H\nSTART:\tLD\tA,5\t; five\n\tJP\tFOO\nLOOP:\tDJNZ\tLOOP\n\t.END\n"


def check_editor(driver, native_build):
    Select(driver.find_element(By.ID, "cpu")).select_by_value("z80")
    type_source(driver, TABBED)
    text = driver.execute_script("return window.playground.files()['PROGRAM.ASM']")
    if text != TABBED:
        fail("the editor holds %r after typing %r" % (text, TABBED))
    numbers = [element.text for element in
               driver.find_elements(By.CSS_SELECTOR, "#source .cm-lineNumbers .cm-gutterElement")]
    if not all(str(n) in numbers for n in range(1, 6)):
        fail("the editor does not number its lines 1 to 5: %s" % numbers)
    # The marker stands on the character of the caret, the F of FOO, with a mark in the gutter
    # and the message on hover.
    marks = driver.find_elements(By.CSS_SELECTOR, "#source .cm-lintRange")
    if len(marks) != 1 or marks[0].text != "F":
        fail("the diagnostic's marker covers %s, not the F of FOO" % [m.text for m in marks])
    else:
        line = driver.execute_script("return arguments[0].closest('.cm-line').textContent", marks[0])
        if line != "\tJP\tFOO":
            fail("the marker stands on the line %r" % line)
        tip = hover_text(driver, marks[0], ".cm-tooltip-lint")
        if tip is None or "undefined symbol" not in tip:
            fail("the marker's message on hover reads %r" % tip)
    gutter = driver.find_elements(By.CSS_SELECTOR, "#source .cm-lint-marker")
    if len(gutter) != 1:
        fail("%d gutter marks for one faulty line" % len(gutter))
    for token, kind in (("LD", "tok-mnemonic"), (".ORG", "tok-directive"), ("START:", "tok-label"),
                        ("100H", "tok-number"), ("; five", "tok-comment"), ("A", "tok-register")):
        spans = driver.find_elements(By.CSS_SELECTOR, "#source ." + kind)
        if token not in [span.text for span in spans]:
            fail("%s is not coloured as %s: %s" % (token, kind, [span.text for span in spans]))
    native = run_native(os.path.join(native_build, "crossz80"), "PROGRAM.ASM",
                        TABBED.replace("\n", "\r\n").encode("ascii"), ["--diagnostic-format=vc"])
    page = driver.execute_async_script("window.playground.run().then(arguments[arguments.length - 1])")
    if comparable("P.LST", page["listing"].encode("utf-8")) != comparable("P.LST", native["files"]["PROGRAM.LST"]):
        fail("the tab-indented source's listing differs from crossz80's")
    if page["object"].encode("utf-8") != native["files"]["PROGRAM.OBJ"]:
        fail("the tab-indented source's object file differs from crossz80's")
    if "0100 3E05" not in shown(driver, "listing"):
        fail("the listing view does not show the typed source:\n" + shown(driver, "listing"))
    # The cursor's line is highlighted in the listing; a click on a listing line moves the
    # editor to its source line.
    driver.execute_script("window.playground.open('PROGRAM.ASM', arguments[0])", TABBED)
    editor_content(driver).click()
    ActionChains(driver).key_down(Keys.CONTROL).send_keys(Keys.HOME).key_up(Keys.CONTROL) \
        .send_keys(Keys.DOWN).perform()
    current = driver.find_elements(By.CSS_SELECTOR, "#listing .cm-current")
    if len(current) != 1 or "START:" not in current[0].text:
        fail("the listing does not highlight the cursor's line 2: %s" % [c.text for c in current])
    target = next((line for line in driver.find_elements(By.CSS_SELECTOR, "#listing .cm-line")
                   if "DJNZ" in line.text), None)
    if target is None:
        fail("the listing view shows no DJNZ line")
    else:
        target.click()
        cursor = driver.execute_script("return window.playground.cursor()")
        if cursor["line"] != 4 or cursor["name"] != "PROGRAM.ASM":
            fail("a click on the listing's line 4 moves the editor to %s" % cursor)
    # A branch not taken is dimmed; a local label is coloured as one.
    driver.execute_script("window.playground.open('PROGRAM.ASM', arguments[0])",
                          "\t.IF 0\n@SKIP:\tNOP\n\t.ENDIF\n\tHALT\n\t.ASSERT 1 = 1\n")
    driver.execute_async_script("window.playground.run().then(arguments[arguments.length - 1])")
    dimmed = [line.get_attribute("textContent") for line in
              driver.find_elements(By.CSS_SELECTOR, "#source .cm-line.cm-skipped")]
    if dimmed != ["@SKIP:\tNOP"]:
        fail("the lines dimmed as a branch not taken are %s, not the NOP" % dimmed)
    if "@SKIP:" not in [span.text for span in driver.find_elements(By.CSS_SELECTOR, "#source .tok-local")]:
        fail("the local label @SKIP is not coloured as one")
    if ".ASSERT" not in [span.text for span in driver.find_elements(By.CSS_SELECTOR, "#source .tok-directive")]:
        fail(".ASSERT is not coloured as a directive")
    print("editor: typed tabs, line numbers, marker at the caret, colours, listing links, branches dimmed")


def check_eject(driver):
    source = "".join(" NOP\n .EJECT\n" if i % 3 == 2 else " NOP\n" for i in range(12)) + "LAST: HALT\n .END\n"
    driver.execute_script("window.playground.open('PROGRAM.ASM', arguments[0])", source)
    driver.execute_async_script("window.playground.run().then(arguments[arguments.length - 1])")
    boxes = driver.execute_script("""
      const lines = [...document.querySelectorAll('#listing .cm-line')];
      const content = document.querySelector('#listing .cm-content').getBoundingClientRect();
      return {left: content.left, lines: lines.map(l => { const r = l.getBoundingClientRect();
        return {text: l.textContent, left: r.left, top: r.top, bottom: r.bottom, page: l.classList.contains('cm-page')}; })};""")
    lines = boxes["lines"]
    if sum(1 for line in lines if line["page"]) < 3:
        fail("the listing view marks %d page breaks, not the 4 of the source" % sum(1 for l in lines if l["page"]))
    for before, after in zip(lines, lines[1:]):
        if after["top"] < before["bottom"] - 0.5 or abs(after["left"] - lines[0]["left"]) > 0.5:
            fail("the listing line %r stands beside %r, out of its place" % (after["text"], before["text"]))
            break
    nops = [line["text"] for line in lines if "NOP" in line["text"]]
    if len(nops) != 12:
        fail("the listing view shows %d of the 12 NOP lines: %s" % (len(nops), [l["text"] for l in lines]))
    symbols = shown(driver, "symbols")
    if "LAST    =000C" not in symbols or re.search(r"^\d{6}", symbols, re.M):
        fail("the symbol table after a page break reads:\n" + symbols)
    print("listing: %d lines after page breaks, each in its place" % len(lines))


MAIN_SOURCE = ("; a program of three files and a font\r\n"
               "\t.INCLUDE \"inc/board.asm\"\r\n"
               "\t.ORG\t0\r\n"
               "START:\tLD\tA,SPEED\r\n"
               "\tCALL\tDELAY\r\n"
               "\t.IFDEF\tFAST\r\n"
               "\tLD\tB,1\r\n"
               "\t.ENDIF\r\n"
               "\tHALT\r\n"
               "\t.INCLUDE \"delay.asm\"\r\n"
               "FONT:\t.INCBIN \"font.bin\", 1, 4\r\n"
               "\t.END\tSTART\r\n")
BOARD = "; the board\r\n\t.EQU\tSPEED,3\r\n\t.EQU\tPORT,10H\r\n"
DELAY = "DELAY:\tDEC\tA\r\n\tJR\tNZ,DELAY\r\n\tRET\r\n"
FONT = bytes([0x00, 0x7E, 0x81, 0xA5, 0xFF, 0x00, 0x80])
OPTIONS = ["--binary", "--sld", "--deps", "--define=FAST", "--include-dir=lib"]


def lf(text):
    return text.replace("\r\n", "\n")


def check_project(driver, native_build, downloads):
    """Builds a project of many files through the page's own controls and compares every
    output, the debug map among them, with the native program's."""
    driver.execute_script("window.playground.open('PROGRAM.ASM', arguments[0])", lf(MAIN_SOURCE))
    for name, text in (("inc/board.asm", BOARD), ("lib/delay.asm", DELAY)):
        field = driver.find_element(By.ID, "file-name")
        field.clear()
        field.send_keys(name)
        driver.find_element(By.ID, "new-file").click()
        if driver.execute_script("return window.playground.cursor().name") != name:
            fail("the new file %s is not the one in the editor" % name)
        editor_content(driver).click()
        editor_content(driver).send_keys(lf(text).replace("\t", Keys.TAB))
    folder = tempfile.mkdtemp(prefix="playground-upload-")
    with open(os.path.join(folder, "font.bin"), "wb") as out:
        out.write(FONT)
    driver.find_element(By.ID, "upload").send_keys(os.path.join(folder, "font.bin"))
    WebDriverWait(driver, 10).until(
        lambda d: d.execute_script("return 'font.bin' in window.playground.files()"))
    shutil.rmtree(folder)
    driver.find_element(By.CSS_SELECTOR, "#files li[data-name='PROGRAM.ASM'] button").click()
    for field_id in ("fill", "image-start", "image-size"):
        if driver.find_element(By.ID, field_id).is_enabled():
            fail("the field %s is open while --binary is off" % field_id)
    for box in ("binary", "sld", "deps"):
        driver.find_element(By.ID, box).click()
    if not driver.find_element(By.ID, "fill").is_enabled():
        fail("the fill field stays closed with --binary on")
    driver.find_element(By.ID, "defines").send_keys("FAST")
    driver.find_element(By.ID, "include-dirs").send_keys("lib")
    page = driver.execute_async_script("window.playground.run().then(arguments[arguments.length - 1])")
    files = driver.execute_script("""const f = window.playground.files(), out = {};
      for (const [k, v] of Object.entries(f)) out[k] = typeof v === 'string' ? {text: v} : {bytes: [...v]};
      return out;""")
    expected = {"PROGRAM.ASM": lf(MAIN_SOURCE), "inc/board.asm": lf(BOARD), "lib/delay.asm": lf(DELAY)}
    for name, text in expected.items():
        if files.get(name, {}).get("text") != text:
            fail("the project's %s holds %r, not %r" % (name, files.get(name), text))
    if bytes(files.get("font.bin", {}).get("bytes", [])) != FONT:
        fail("the uploaded font.bin holds %r" % files.get("font.bin"))
    command = driver.find_element(By.ID, "command").text
    if command != "crossz80 PROGRAM.ASM " + " ".join(OPTIONS):
        fail("the page's command line reads %r" % command)
    native = run_native(os.path.join(native_build, "crossz80"), "PROGRAM.ASM", MAIN_SOURCE.encode("ascii"),
                        OPTIONS + ["--diagnostic-format=vc"],
                        {"inc/board.asm": BOARD.encode("ascii"), "lib/delay.asm": DELAY.encode("ascii"),
                         "font.bin": FONT})
    if re.search(rb": (error|warning) ", native["console"]) or sorted(native["files"]) != ["PROGRAM.BIN", "PROGRAM.D", "PROGRAM.LST",
                                                                  "PROGRAM.OBJ", "PROGRAM.SLD"]:
        fail("the native run of the project went wrong: %s %s" % (native["console"], sorted(native["files"])))
    if "0000 3E03" not in page["listing"] or "0601" not in page["listing"] or "7E81A5FF" not in page["listing"]:
        fail("the project's listing does not show the include, the define and the font:\n" + page["listing"])
    # A click on a line of an included file opens that file at its line.
    for text, name, line in (("SPEED,3", "inc/board.asm", 2), ("JR\tNZ,DELAY", "lib/delay.asm", 2)):
        target = next((element for element in driver.find_elements(By.CSS_SELECTOR, "#listing .cm-line")
                       if text in element.get_attribute("textContent")), None)
        if target is None:
            fail("the listing view shows no line with %r" % text)
            continue
        target.click()
        cursor = driver.execute_script("return window.playground.cursor()")
        if (cursor["name"], cursor["line"]) != (name, line):
            fail("a click on the listing's %r opens %s, not %s line %d" % (text, cursor, name, line))
    driver.find_element(By.CSS_SELECTOR, "#files li[data-name='PROGRAM.ASM'] button").click()
    driver.find_element(By.ID, "download-sld").click()
    sld = wait_download(downloads, "PROGRAM.SLD")
    if sld is not None and sld != native["files"]["PROGRAM.SLD"]:
        fail("the downloaded debug map differs from crossz80's:\n%r\n%r" % (sld, native["files"]["PROGRAM.SLD"]))
    driver.find_element(By.ID, "download-d").click()
    deps = wait_download(downloads, "PROGRAM.D")
    if deps is not None and deps != native["files"]["PROGRAM.D"]:
        fail("the downloaded dependency file differs from crossz80's:\n%r\n%r" % (deps, native["files"]["PROGRAM.D"]))
    driver.find_element(By.ID, "download-all").click()
    archive = wait_download(downloads, "PROGRAM.zip")
    if archive is not None:
        with zipfile.ZipFile(io.BytesIO(archive)) as zipped:
            if zipped.testzip() is not None:
                fail("the zip's entry %s fails its CRC" % zipped.testzip())
            inside = {name: zipped.read(name) for name in zipped.namelist()}
        sources = {"PROGRAM.ASM": MAIN_SOURCE.encode("ascii"), "inc/board.asm": BOARD.encode("ascii"),
                   "lib/delay.asm": DELAY.encode("ascii"), "font.bin": FONT}
        for name, data in list(sources.items()) + list(native["files"].items()):
            if name not in inside:
                fail("the zip lacks %s: %s" % (name, sorted(inside)))
            elif comparable(name, inside[name]) != comparable(name, data):
                fail("the zip's %s differs from the native run's" % name)
    print("project: included files, a binary file, --define, --include-dir, debug map, make rule and zip checked")
    return files


def frames(messages):
    out = b""
    for message in messages:
        body = json.dumps(message).encode("utf-8")
        out += b"Content-Length: %d\r\n\r\n" % len(body) + body
    return out


def native_language(program, project, options, name, method, line, character):
    """The native language server's answer to one request over the project (name to bytes),
    in a session as the page holds it: every text file opened, the main source first."""
    folder = project_folder("playground-lsp-", project)
    try:
        uri = lambda file_name: "file://" + folder + "/" + file_name
        texts = [n for n in project if n.upper().endswith(".ASM")]
        texts.sort(key=lambda n: n != "PROGRAM.ASM")
        messages = [{"jsonrpc": "2.0", "id": 1, "method": "initialize",
                     "params": {"processId": None, "rootUri": None,
                                "capabilities": {"general": {"positionEncodings": ["utf-16"]}}}},
                    {"jsonrpc": "2.0", "method": "initialized", "params": {}}]
        for file_name in texts:
            messages.append({"jsonrpc": "2.0", "method": "textDocument/didOpen", "params": {"textDocument": {
                "uri": uri(file_name), "languageId": "asm", "version": 1,
                "text": project[file_name].decode("utf-8")}}})
        messages += [{"jsonrpc": "2.0", "id": 2, "method": method, "params": {
                         "textDocument": {"uri": uri(name)}, "position": {"line": line, "character": character}}},
                     {"jsonrpc": "2.0", "id": 3, "method": "shutdown"}, {"jsonrpc": "2.0", "method": "exit"}]
        done = subprocess.run([program, "--lsp"] + options, cwd=folder, input=frames(messages),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        output, answer = done.stdout, None
        while output:
            head, _, rest = output.partition(b"\r\n\r\n")
            length = int(re.search(rb"Content-Length: (\d+)", head).group(1))
            message = json.loads(rest[:length])
            output = rest[length:]
            if message.get("id") == 2:
                answer = message.get("result")
        # The page names the project's files from the root of its own file system.
        return json.loads(json.dumps(answer).replace("file://" + folder + "/", "file:///"))
    finally:
        shutil.rmtree(folder)


def cursor_in(driver, name):
    """The editor's cursor, once it is in the file named (or after 20 s)."""
    try:
        WebDriverWait(driver, 20).until(lambda d: d.execute_script("return window.playground.cursor().name") == name)
    except Exception:
        pass
    return driver.execute_script("return window.playground.cursor()")


def check_language(driver, native_build):
    """Hover and go to definition in the page are the language server's answers."""
    project = {"PROGRAM.ASM": MAIN_SOURCE.encode("ascii"), "inc/board.asm": BOARD.encode("ascii"),
               "lib/delay.asm": DELAY.encode("ascii"), "font.bin": FONT}
    options = ["--define=FAST", "--include-dir=lib"]
    lines = MAIN_SOURCE.split("\r\n")
    where = lambda text: next((i, line.index(text)) for i, line in enumerate(lines) if text in line)
    questions = [("PROGRAM.ASM",) + where("SPEED") + ("textDocument/hover",),
                 ("PROGRAM.ASM",) + where("LD\tA") + ("textDocument/hover",),
                 ("PROGRAM.ASM",) + where("DELAY") + ("textDocument/hover",),
                 ("PROGRAM.ASM",) + where("SPEED") + ("textDocument/definition",),
                 ("PROGRAM.ASM",) + where("DELAY") + ("textDocument/definition",),
                 ("PROGRAM.ASM", where("DELAY")[0], where("DELAY")[1] + 2, "textDocument/completion"),
                 ("PROGRAM.ASM", where("LD\tA")[0], where("LD\tA")[1] + 1, "textDocument/completion"),
                 ("lib/delay.asm", 1, 8, "textDocument/hover"),
                 ("lib/delay.asm", 1, 8, "textDocument/definition")]
    answered, times = 0, []
    for name, line, character, method in questions:
        call = method.split("/")[1]
        asked = driver.execute_async_script(
            "const done = arguments[arguments.length - 1], start = performance.now();"
            "window.playground[arguments[0]](arguments[1], arguments[2], arguments[3])"
            ".then(r => done({result: r, ms: performance.now() - start}), e => done({result: {error: String(e)}}))",
            call, name, line, character)
        page = asked["result"]
        times.append(asked.get("ms", 0))
        native = native_language(os.path.join(native_build, "crossz80"), project, options, name, method,
                                 line, character)
        if page != native:
            fail("%s %s:%d:%d: the page answers %r, the server %r" % (call, name, line, character, page, native))
        elif native:
            answered += 1
    if answered < len(questions) - 1:
        fail("the server answered only %d of %d questions" % (answered, len(questions)))
    # In the editor: F12 goes to the definition, in the file that holds it; hover shows the answer.
    driver.find_element(By.CSS_SELECTOR, "#files li[data-name='PROGRAM.ASM'] button").click()
    line, character = where("DELAY")
    editor_content(driver).click()
    ActionChains(driver).key_down(Keys.CONTROL).send_keys(Keys.HOME).key_up(Keys.CONTROL).perform()
    ActionChains(driver).send_keys(*([Keys.DOWN] * line)).send_keys(Keys.HOME).send_keys(
        *([Keys.RIGHT] * (character + 1))).send_keys(Keys.F12).perform()
    cursor = cursor_in(driver, "lib/delay.asm")
    if (cursor["name"], cursor["line"]) != ("lib/delay.asm", 1):
        fail("F12 on DELAY (line %d, character %d) goes to %s" % (line + 1, character + 1, cursor))
    label = next((span for span in driver.find_elements(By.CSS_SELECTOR, "#source .tok-name")
                  if span.text == "DELAY"), None)
    if label is None:
        fail("no DELAY operand to hover over in lib/delay.asm")
    else:
        tip = hover_text(driver, label, ".cm-hover-service")
        if tip is None or "DELAY" not in tip:
            fail("the hover over DELAY reads %r" % tip)
    # Ctrl-Space offers the server's completions of the word at the cursor.
    driver.find_element(By.CSS_SELECTOR, "#files li[data-name='PROGRAM.ASM'] button").click()
    editor_content(driver).click()
    ActionChains(driver).key_down(Keys.CONTROL).send_keys(Keys.HOME).key_up(Keys.CONTROL).perform()
    ActionChains(driver).send_keys(*([Keys.DOWN] * line)).send_keys(Keys.HOME).send_keys(
        *([Keys.RIGHT] * (character + 3))).key_down(Keys.CONTROL).send_keys(Keys.SPACE).key_up(Keys.CONTROL).perform()
    try:
        WebDriverWait(driver, 20).until(lambda d: d.find_elements(By.CSS_SELECTOR, ".cm-tooltip-autocomplete li"))
        offered = [item.text for item in driver.find_elements(By.CSS_SELECTOR, ".cm-tooltip-autocomplete li")]
    except Exception:
        offered = []
    if not any(item.startswith("DELAY") for item in offered):
        fail("Ctrl-Space in DELAY offers %s" % offered)
    ActionChains(driver).send_keys(Keys.ESCAPE).perform()
    # Ctrl-click goes there too.
    driver.find_element(By.CSS_SELECTOR, "#files li[data-name='PROGRAM.ASM'] button").click()
    speed = next((span for span in driver.find_elements(By.CSS_SELECTOR, "#source .tok-name")
                  if span.text == "SPEED"), None)
    if speed is not None:
        ActionChains(driver).key_down(Keys.CONTROL).click(speed).key_up(Keys.CONTROL).perform()
    cursor = cursor_in(driver, "inc/board.asm")
    if (cursor["name"], cursor["line"]) != ("inc/board.asm", 2):
        fail("Ctrl-click on SPEED goes to %s" % cursor)
    print("language: %d answers of the page's server compared with crossz80 --lsp, each in %.0f to %.0f ms; "
          "F12, Ctrl-click, Ctrl-Space and hover in the editor" % (len(questions), min(times), max(times)))


def check_kept(driver, files, url):
    """The project is there again after a reload, and a share link opens it in another profile."""
    before = assembled_number(driver)
    driver.refresh()
    WebDriverWait(driver, 60).until(lambda d: assembled_number(d))
    again = driver.execute_script("""const f = window.playground.files(), out = {};
      for (const [k, v] of Object.entries(f)) out[k] = typeof v === 'string' ? {text: v} : {bytes: [...v]};
      return out;""")
    if again != files:
        fail("after a reload the project is %s" % sorted(again))
    command = driver.find_element(By.ID, "command").text
    if command != "crossz80 PROGRAM.ASM " + " ".join(OPTIONS):
        fail("after a reload the command line reads %r" % command)
    listing = shown(driver, "listing")
    driver.find_element(By.ID, "share").click()
    WebDriverWait(driver, 10).until(lambda d: d.find_elements(By.ID, "share-anchor"))
    link = driver.find_element(By.ID, "share-anchor").get_attribute("href")
    if not link.startswith(url + "#project="):
        fail("the share link is %r" % link)
    other, profile = start_browser(tempfile.mkdtemp(prefix="playground-downloads-"))
    try:
        other.get(link)
        WebDriverWait(other, 60).until(lambda d: assembled_number(d))
        shared = other.execute_script("""const f = window.playground.files(), out = {};
          for (const [k, v] of Object.entries(f)) out[k] = typeof v === 'string' ? {text: v} : {bytes: [...v]};
          return out;""")
        if shared != files:
            fail("the share link opens the project %s" % sorted(shared))
        if ASSEMBLED.sub(b"", shown(other, "listing").encode()) != ASSEMBLED.sub(b"", listing.encode()):
            fail("the share link's project assembles otherwise")
    finally:
        other.quit()
        shutil.rmtree(profile, ignore_errors=True)
    print("kept: the project after a reload and through a share link of %d characters" % len(link))
    return len(link)


def check_speed(driver, playground, url):
    """Figures for the README, not limits: the first assembly after opening, the update after a
    keystroke in a 1,000-line project, and the sizes of the page's files."""
    driver.execute_script("localStorage.clear()")
    driver.get(url)
    WebDriverWait(driver, 60).until(lambda d: assembled_number(d))
    first = driver.execute_script("return window.playground.timings().firstShown")
    big = "".join("L%d:\tLD\tA,%d\t; line %d\n\tJP\tL%d\n" % (i, i % 256, i, i) for i in range(500))
    driver.execute_script("window.playground.open('PROGRAM.ASM', arguments[0])", big)
    driver.execute_async_script("window.playground.run().then(arguments[arguments.length - 1])")
    updates = []
    editor_content(driver).click()
    for key in "ABCDE":
        count = driver.execute_script("return window.playground.timings().updates")
        ActionChains(driver).send_keys(key).perform()
        WebDriverWait(driver, 30).until(lambda d: d.execute_script(
            "return window.playground.timings().updates") > count)
        updates.append(driver.execute_script("return window.playground.timings().lastUpdate"))
    sizes = {name: os.path.getsize(os.path.join(playground, name)) for name in sorted(os.listdir(playground))}
    import gzip
    packed = {name: len(gzip.compress(open(os.path.join(playground, name), "rb").read(), 9)) for name in sizes}
    print("speed: first assembly shown %.0f ms after opening in a fresh profile, %.0f ms when opened "
          "again; after a keystroke in a 1,000-line project, shown after %s ms" %
          (FIGURES["cold"], first, ", ".join("%.0f" % u for u in updates)))
    print("sizes: " + ", ".join("%s %d (%d gzipped)" % (name, sizes[name], packed[name]) for name in sizes) +
          "; total %d (%d gzipped)" % (sum(sizes.values()), sum(packed.values())))
def set_source(driver, text):
    """The main source's text replaced at once, as a paste would, and its outcome awaited."""
    driver.execute_script("window.playground.open('PROGRAM.ASM', arguments[0])", text)
    driver.execute_async_script("window.playground.run().then(() => arguments[arguments.length - 1]())")


# Where the view shows the first line holding the text: its left edge and top, relative to
# the view's own, in pixels.
PLACE_SCRIPT = """
const view = document.getElementById(arguments[0]), wanted = arguments[1];
const walker = document.createTreeWalker(view, NodeFilter.SHOW_TEXT);
for (let node = walker.nextNode(); node; node = walker.nextNode()) {
  const at = node.data.indexOf(wanted);
  if (at < 0) continue;
  const range = document.createRange();
  range.setStart(node, at);
  range.setEnd(node, at + wanted.length);
  const box = range.getBoundingClientRect(), outer = view.getBoundingClientRect();
  return [box.left - outer.left, box.top - outer.top, box.width];
}
return null;
"""


def check_listing_view(driver):
    """Every line of the listing stands at the view's left edge, the line after a page break
    too; a huge listing is shown with a bounded number of elements."""
    Select(driver.find_element(By.ID, "cpu")).select_by_value("z80")
    set_source(driver, " NOP\n .EJECT\nAFTER: LD A,1\n\fNEXT: LD B,2\n .END\n")
    # Lines 3 and 4 follow a page break (line 2, .EJECT, is not listed); each begins where line 1
    # begins, below the line before.
    places = [driver.execute_script(PLACE_SCRIPT, "listing", "%06d " % number) for number in (1, 3, 4, 5)]
    if None in places or any(abs(place[0] - places[0][0]) > 1 or place[2] <= 0 for place in places) or \
            any(later[1] <= earlier[1] for earlier, later in zip(places, places[1:])):
        fail("the listing's lines 1, 3, 4 and 5 are not one under the other at the left edge: %s\n%s" %
             (places, shown(driver, "listing")))

    # Every line a fault: tens of thousands of marked lines, all of them in the view, which
    # draws those in sight.
    set_source(driver, "\tFOO\n" * 40000)
    elements = driver.execute_script("return document.getElementById('listing').getElementsByTagName('*').length")
    if elements > 2100:
        fail("the listing of 40000 faulty lines is %d elements" % elements)
    text = shown(driver, "listing")
    if "000001 " not in text or "040000 " not in text:
        fail("the huge listing's view lacks its first or its last line: " + text[-300:])
    editor = driver.execute_script("return document.getElementById('source').getElementsByTagName('*').length")
    listed = len(driver.find_elements(By.CSS_SELECTOR, "#diagnostics li"))
    if editor > 4000 or listed > 1001:
        fail("40000 faults make %d elements in the editor and %d in the diagnostics list" % (editor, listed))
    print("listing view: page breaks and a huge listing checked (%d elements)" % elements)


def check_editor_keys(driver):
    """Tab and Shift-Tab indent and outdent in the editor; after Escape, Tab moves on."""
    set_source(driver, "")
    editor = editor_content(driver)
    editor.click()
    editor.send_keys("LOOP:" + Keys.TAB + "NOP")
    value = lambda: driver.execute_script("return window.playground.files()['PROGRAM.ASM']")
    active = lambda: driver.execute_script(
        "return document.activeElement.closest('#source') !== null ? 'source' : document.activeElement.id")
    if value() != "LOOP:\tNOP" or active() != "source":
        fail("Tab in the editor gave %r, the focus on %r" % (value(), active()))
    set_source(driver, "A\n\tB\nC\n")
    editor.click()
    # The three lines selected, from the first line's start into the third.
    ActionChains(driver).key_down(Keys.CONTROL).send_keys(Keys.HOME).key_up(Keys.CONTROL) \
        .key_down(Keys.SHIFT).send_keys(Keys.DOWN, Keys.DOWN, Keys.END).key_up(Keys.SHIFT).perform()
    editor.send_keys(Keys.TAB)
    if value() != "\tA\n\t\tB\n\tC\n":
        fail("Tab on three selected lines gave %r" % value())
    editor.send_keys(Keys.SHIFT + Keys.TAB)
    editor.send_keys(Keys.SHIFT + Keys.TAB)
    if value() != "A\nB\nC\n" or active() != "source":
        fail("Shift-Tab twice on three selected lines gave %r, the focus on %r" % (value(), active()))
    editor.send_keys(Keys.ESCAPE + Keys.TAB)
    if active() == "source" or value() != "A\nB\nC\n":
        fail("Escape then Tab left the focus on the editor, its text %r" % value())
    if not any("Escape, then Tab" in note.text for note in driver.find_elements(By.ID, "keys")):
        fail("the page does not say how to leave the editor by keyboard")
    print("editor keys: Tab, Shift-Tab and Escape checked")


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    playground, native_build, source_dir = (os.path.abspath(arg) for arg in sys.argv[1:])
    if not os.path.exists(CHROMIUM):
        skip("chromium not found")
    if not os.path.exists(CHROMEDRIVER):
        skip("chromedriver not found (package chromium-driver)")
    os.environ["TZ"] = "UTC"
    server = serve(playground)
    downloads = tempfile.mkdtemp(prefix="playground-downloads-")
    driver, profile = start_browser(downloads)
    try:
        url = "http://127.0.0.1:%d/index.html" % server.server_address[1]
        driver.get(url)
        check_page(driver, native_build, downloads)
        check_editor(driver, native_build)
        check_eject(driver)
        check_listing_view(driver)
        check_editor_keys(driver)
        files = check_project(driver, native_build, downloads)
        check_language(driver, native_build)
        check_kept(driver, files, url)
        check_hook(driver, native_build, source_dir)
        check_speed(driver, playground, url)
        errors = [entry for entry in driver.get_log("browser") if entry.get("level") == "SEVERE"]
        for entry in errors:
            fail("browser console: " + entry.get("message", ""))
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(downloads, ignore_errors=True)
        shutil.rmtree(profile, ignore_errors=True)
    if failures:
        print("%d failures" % len(failures))
        return 1
    print("browser test passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
