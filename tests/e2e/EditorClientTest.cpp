// The language server driven by real editors: Neovim's built-in client and Emacs's eglot,
// each set up with the manual's own snippet, open a project's main file whose included file
// holds a fault, and report the diagnostic, a definition in another file and a hover value.
#include <gtest/gtest.h>

#include <fstream>

#include "ProgramRunner.h"

namespace fs = std::filesystem;

#ifdef CROSS8_LANGUAGE_SERVER
namespace {

// The fenced block after the manual's comment `<!-- setup: NAME -->`.
std::string ManualSnippet(const std::string& name) {
  const std::string manual = ReadFileText(fs::path(DOCS_DIR) / "manual.md");
  const size_t mark = manual.find("<!-- setup: " + name + " -->");
  // A missing mark gives an empty snippet, which both tests turn into a failure with ASSERT_FALSE
  // before any editor is started.
  if (mark == std::string::npos) return "";
  const size_t open = manual.find("```", mark);
  // The block begins after the whole fence line, so a language name behind the backquotes is not
  // taken as code.
  const size_t start = manual.find('\n', open) + 1;
  const size_t close = manual.find("\n```", start);
  // The + 1 keeps the newline of the snippet's last line, so the script appended to it cannot run
  // into that line.
  return manual.substr(start, close + 1 - start);
}

// The snippet with the program's full path where it names the program.
std::string WithProgram(std::string snippet, const std::string& program) {
  const std::string word = "\"crossz80\"";
  const std::string quoted = "\"" + program + "\"";
  // Only a name right after "{ " or "(" is replaced, where a Lua table or a Lisp list begins; the
  // same quoted word elsewhere in the snippet stays. The search resumes one character on, past the
  // brace, so a replaced place is not found again.
  for (size_t at = snippet.find("{ " + word); at != std::string::npos; at = snippet.find("{ " + word, at + 1)) {
    snippet.replace(at + 2, word.size(), quoted);
  }
  for (size_t at = snippet.find("(" + word); at != std::string::npos; at = snippet.find("(" + word, at + 1)) {
    snippet.replace(at + 1, word.size(), quoted);
  }
  return snippet;
}

// A project whose main file uses a name defined in the included file, which has a fault.
void WriteProject(ScratchFolder& scratch) {
  // The columns matter: in the second line LIMIT fills the zero-based characters 18 to 22, and
  // both editor scripts ask for the definition and the hover at character 20 of that line. Moving
  // the operand means changing the scripts too.
  scratch.Write("main.asm", "        .INCLUDE \"defs.asm\"\n"
                            "START:  LD      A,LIMIT\n"
                            "        JP      START\n"
                            "        .END    START\n");
  // LIMIT and NOWHERE both start after 16 characters, which gives the column 17 in kExpected,
  // counted from 1.
  scratch.Write("defs.asm", "        .EQU    LIMIT, 42\n"
                            "        JR      NOWHERE\n");
}

// What the editor reported, one line each: the diagnostic in defs.asm, the definition of LIMIT
// and the hover on it.
const std::vector<std::string> kExpected = {
    "diagnostic defs.asm 2 17 undefined symbol on second pass",
    "definition defs.asm 1 17",
    "hover 002AH (42)",
};

// Both scripts end their report with a newline, so empty lines at the end are dropped before the
// comparison with kExpected.
std::vector<std::string> Reported(const ScratchFolder& scratch) {
  std::vector<std::string> lines = SplitLines(scratch.Read("report.txt"), "\n");
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// The script waits for diagnostics on defs.asm, a buffer it never shows, then sends the two
// requests and blocks on each. A wait that runs out adds no line, so the comparison with kExpected
// fails instead of the script.
TEST(EditorClients, Neovim) {
  const std::string nvim = FindOnPath("nvim");
  if (nvim.empty()) GTEST_SKIP() << "Neovim (nvim) not found";
  const std::string snippet = ManualSnippet("neovim");
  ASSERT_FALSE(snippet.empty()) << "the manual's Neovim snippet";
  ScratchFolder scratch;
  WriteProject(scratch);
  // The manual's snippet comes first, so the server is set up before main.asm is opened and its
  // filetype set. Neovim counts lines and columns from 0, hence the + 1 in each reported position.
  scratch.Write("test.lua", WithProgram(snippet, kCrossZ80) + R"lua(
local report = {}
local function finish()
  local out = io.open("report.txt", "w")
  out:write(table.concat(report, "\n") .. "\n")
  out:close()
  vim.cmd("qa!")
end
vim.cmd("filetype on")
vim.cmd("edit main.asm")
vim.bo.filetype = "asm"
local defs = vim.uri_to_bufnr(vim.uri_from_fname(vim.fn.fnamemodify("defs.asm", ":p")))
vim.wait(10000, function() return #vim.diagnostic.get(defs) > 0 end, 20)
for _, d in ipairs(vim.diagnostic.get(defs)) do
  table.insert(report, string.format("diagnostic defs.asm %d %d %s", d.lnum + 1, d.col + 1, d.message))
end
local params = { textDocument = { uri = vim.uri_from_bufnr(0) }, position = { line = 1, character = 20 } }
local answers = vim.lsp.buf_request_sync(0, "textDocument/definition", params, 10000) or {}
for _, answer in pairs(answers) do
  for _, place in ipairs(answer.result or {}) do
    table.insert(report, string.format("definition %s %d %d", vim.fn.fnamemodify(vim.uri_to_fname(place.uri), ":t"),
      place.range.start.line + 1, place.range.start.character + 1))
  end
end
answers = vim.lsp.buf_request_sync(0, "textDocument/hover", params, 10000) or {}
for _, answer in pairs(answers) do
  if answer.result then
    table.insert(report, "hover " .. string.match(answer.result.contents.value, "value ([^\n]*)"))
  end
end
finish()
)lua");
  // The options keep the user's configuration, plugins, shada file and swap files out of the run.
  // The script's three waits take at most 10 seconds each, 30 in all, so the limit of 60 only ends
  // a run that never reaches finish().
  const RunResult run = RunProgramLimited(nvim, {"--headless", "-u", "NONE", "-i", "NONE", "-n", "-c", "luafile test.lua"},
                                          scratch.dir, -1, 60);
  EXPECT_EQ(Reported(scratch), kExpected) << run.output << run.errors << scratch.Read("report.txt");
}

// The same project and the same expected report as for Neovim, but here defs.asm is visited,
// because flymake-diagnostics answers for the current buffer.
TEST(EditorClients, Eglot) {
  const std::string emacs = FindOnPath("emacs");
  if (emacs.empty()) GTEST_SKIP() << "Emacs not found";
  // The site files put Debian's elpa packages on the load path, as in an editing session.
  const RunResult probe = RunProgram(emacs, {"--batch", "--eval", "(princ (if (require 'eglot nil t) \"yes\" \"no\"))"},
                                     MakeScratchDir());
  if (probe.output.find("yes") == std::string::npos) GTEST_SKIP() << "eglot not installed (elpa-eglot)";
  const std::string snippet = ManualSnippet("eglot");
  ASSERT_FALSE(snippet.empty()) << "the manual's eglot snippet";
  ScratchFolder scratch;
  WriteProject(scratch);
    // Batch mode has no command loop, so the script runs post-command-hook by hand after each
    // asm-mode and polls for the server and the diagnostics, giving up after 500 tries of 0.02
    // seconds, about 10 seconds. The project function makes whatever folder is asked about a
    // project, so no version control is needed. Lines are pushed to the front of the list and
    // reversed at the end, which gives the order of kExpected.
    scratch.Write("test.el", WithProgram(snippet, kCrossZ80) + R"el(
(setq project-find-functions (list (lambda (dir) (cons 'transient dir))))
(defvar report nil)
(defun wait-for (test)
  (let ((tries 0))
    (while (and (not (funcall test)) (< tries 500))
      (accept-process-output nil 0.02)
      (setq tries (1+ tries)))))
(find-file "main.asm")
(asm-mode)
(run-hooks 'post-command-hook)
(wait-for (lambda () (eglot-current-server)))
(find-file "defs.asm")
(asm-mode)
(run-hooks 'post-command-hook)
(wait-for (lambda () (flymake-diagnostics)))
(dolist (d (flymake-diagnostics))
  (save-excursion
    (goto-char (flymake-diagnostic-beg d))
    (push (format "diagnostic defs.asm %d %d %s" (line-number-at-pos) (1+ (current-column))
                  ;; eglot shows the source and number before the text
                  (replace-regexp-in-string "\\`.*\\]: " "" (flymake-diagnostic-text d)))
          report)))
(switch-to-buffer "main.asm")
(goto-char (point-min))
(forward-line 1)
(move-to-column 20)
(dolist (item (xref-backend-definitions 'eglot (xref-backend-identifier-at-point 'eglot)))
  (let ((place (xref-item-location item)))
    (push (format "definition %s %d %d" (file-name-nondirectory (xref-file-location-file place))
                  (xref-file-location-line place) (1+ (xref-file-location-column place)))
          report)))
(let* ((answer (jsonrpc-request (eglot-current-server) :textDocument/hover
                                (eglot--TextDocumentPositionParams)))
       (text (plist-get (plist-get answer :contents) :value)))
  (when (string-match "value \\([^\n]*\\)" text)
    (push (concat "hover " (match-string 1 text)) report)))
(with-temp-file "report.txt"
  (insert (mapconcat #'identity (nreverse report) "\n") "\n"))
(kill-emacs 0)
)el");
  const RunResult run = RunProgramLimited(emacs, {"--batch", "-l", "test.el"}, scratch.dir, -1, 60);
  // The editor's own output goes into the failure message, as the report alone does not tell why a
  // line is absent.
  EXPECT_EQ(Reported(scratch), kExpected) << run.output << run.errors << scratch.Read("report.txt");
}

}  // namespace
#endif
