// The page's view: reads the editor and the settings, assembles as the user types (after a
// pause) through window.assemble, and shows the listing, the diagnostics, the symbol table,
// the object file and the console, with downloads of the files the run wrote.
'use strict';

(function () {
  const $ = id => document.getElementById(id);
  const samples = {
    z80: [
      '; add two numbers and store the sum',
      '        .ORG    100H',
      'START:  LD      A,(FIRST)',
      '        LD      B,A',
      '        LD      A,(SECOND)',
      '        ADD     A,B',
      '        LD      (SUM),A',
      '        HALT',
      'FIRST:  .DB     12H',
      'SECOND: .DB     34H',
      'SUM:    .DS     1',
      '        .END',
    ],
    '8085': [
      '; add two numbers and store the sum',
      '        .ORG    100H',
      'START:  LDA     FIRST',
      '        MOV     B,A',
      '        LDA     SECOND',
      '        ADD     B',
      '        STA     SUM',
      '        HLT',
      'FIRST:  .DB     12H',
      'SECOND: .DB     34H',
      'SUM:    .DS     1',
      '        .END',
    ],
  };
  const programName = {z80: 'crossz80', '8085': 'cross85'};
  let latest = null;     // the outcome shown
  let pending = 0;       // the number of the newest request; older outcomes are dropped
  let timer = null;

  // The switches and long options the settings give, in the order the page passes them; the
  // diagnostics come as the vc form, whose column counts a tab as one character, as the
  // editor does.
  function settingsArguments() {
    const args = [];
    if ($('format').value) args.push($('format').value);
    if ($('undocumented').checked) args.push('--undocumented');
    if ($('binary').checked) {
      args.push('--binary');
      const values = [['fill', '--fill='], ['image-start', '--image-start='], ['image-size', '--image-size=']];
      for (const [id, option] of values) {
        const value = $(id).value.trim();
        if (value) args.push(option + value);
      }
    }
    if ($('com').checked) args.push('--com');
    args.push('--diagnostic-format=vc');
    return args;
  }

  // The editor's lines saved as a DOS editor saves them, with CR LF ends, so that the
  // assembler's line numbers are the editor's.
  function sourceText() {
    const text = $('source').value.replace(/\r\n?/g, '\n');
    return text === '' ? '' : text.replace(/\n/g, '\r\n') + (text.endsWith('\n') ? '' : '\r\n');
  }

  function sourceName() {
    return $('name').value.trim() || 'PROGRAM.ASM';
  }

  // At most this many lines are shown, and this many of them marked (a page break, a fault):
  // the rest goes into plain text, so that a huge listing costs a few elements, not one a line.
  const shownLines = 100000;
  const markedLines = 2000;

  // The text's lines in the view, each page in a block of its own under a dashed rule and the
  // lines classify names in spans; the lines between them as one text each.
  function showLines(target, text, classify) {
    target.textContent = '';
    const lines = text.replace(/\r\n/g, '\n').split('\n');
    if (lines.length > 0 && lines[lines.length - 1] === '') lines.pop();
    let into = target;
    let plain = '';
    let marks = 0;
    const flush = () => {
      if (plain) into.appendChild(document.createTextNode(plain));
      plain = '';
    };
    const count = Math.min(lines.length, shownLines);
    for (let i = 0; i < count; ++i) {
      const line = lines[i].replace(/\f/g, '') + '\n';
      const page = lines[i].startsWith('\f') && i > 0;
      const kind = classify ? classify(lines[i]) : '';
      if ((page || kind) && marks < markedLines) {
        ++marks;
        flush();
        if (page) {
          into = document.createElement('div');
          into.className = 'page';
          target.appendChild(into);
        }
        if (kind) {
          const span = document.createElement('span');
          span.className = kind;
          span.textContent = line;
          into.appendChild(span);
          continue;
        }
      }
      plain += line;
    }
    flush();
    if (lines.length > count) {
      const note = document.createElement('div');
      note.className = 'cut';
      note.textContent = '(' + (lines.length - count) + ' more lines: download the file for all of them)';
      target.appendChild(note);
    }
  }

  // A listing line under a faulty source line: its caret line, then the message.
  function listingClass(line) {
    return /^\s*\^\s*$/.test(line) || line.startsWith('  *****') ? 'fault' : '';
  }

  // The symbol table: the listing from the page break after its last numbered source line.
  function symbolTable(listing) {
    const lines = listing.split('\n');
    let last = -1;
    lines.forEach((line, index) => { if (/^\d{6} /.test(line)) last = index; });
    const start = lines.findIndex((line, index) => index > last && line.startsWith('\f'));
    return start < 0 ? '' : lines.slice(start).join('\n');
  }

  function diagnosticsOf(consoleText) {
    const found = [];
    for (const line of consoleText.split('\n')) {
      const match = /^(.*)\((\d+)(?:,(\d+))?\): (warning|error) (\d+): (.*)$/.exec(line.replace(/\r$/, ''));
      if (match) found.push({line: Number(match[2]), column: Number(match[3] || 1), text: line.replace(/\r$/, '')});
    }
    return found;
  }

  function jumpTo(line, column) {
    const editor = $('source');
    const lines = editor.value.split('\n');
    let offset = 0;
    for (let i = 0; i < line - 1 && i < lines.length; ++i) offset += lines[i].length + 1;
    const here = lines[line - 1] || '';
    offset += Math.min(column - 1, here.length);
    editor.focus();
    editor.setSelectionRange(offset, offset);
    const height = parseFloat(getComputedStyle(editor).lineHeight) || 16;
    editor.scrollTop = Math.max(0, (line - 3) * height);
  }

  function show(outcome) {
    latest = outcome;
    showLines($('listing'), outcome.listing, listingClass);
    showLines($('symbols'), symbolTable(outcome.listing));
    $('object').textContent = outcome.object;
    $('console').textContent = outcome.console;
    $('status').textContent = '(exit status ' + outcome.status + ')';
    const list = $('diagnostics');
    list.textContent = '';
    for (const diagnostic of diagnosticsOf(outcome.console)) {
      const item = document.createElement('li');
      item.textContent = diagnostic.text;
      item.dataset.line = diagnostic.line;
      item.addEventListener('click', () => jumpTo(diagnostic.line, diagnostic.column));
      list.appendChild(item);
    }
    for (const extension of ['LST', 'OBJ', 'BIN', 'COM']) {
      $('download-' + extension.toLowerCase()).disabled = fileWith('.' + extension) === undefined;
    }
    document.body.dataset.assembled = String(pending);
  }

  function fileWith(extension) {
    if (!latest) return undefined;
    return Object.keys(latest.files).find(name => name.toUpperCase().endsWith(extension));
  }

  function download(extension) {
    const name = fileWith(extension);
    if (name === undefined) return;
    const url = URL.createObjectURL(new Blob([latest.files[name]], {type: 'application/octet-stream'}));
    const link = document.createElement('a');
    link.href = url;
    link.download = name.split('/').pop();
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  async function assembleNow() {
    const request = ++pending;
    const cpu = $('cpu').value;
    const args = settingsArguments();
    $('command').textContent = programName[cpu] + ' ' + self.assemble.commandArguments(sourceName(), args).join(' ');
    try {
      const outcome = await self.assemble(cpu, sourceText(), args, {name: sourceName()});
      if (request === pending) show(outcome);
    } catch (failure) {
      if (request === pending) $('console').textContent = String(failure);
    }
  }

  // Tab and Shift-Tab indent and outdent in the editor, as in a programmer's editor: a tab
  // typed at the caret, or one put before (taken from before) each line of the selection.
  // Escape lets the next Tab or Shift-Tab move the focus on, for keyboard users.
  let tabLeaves = false;
  function indent(editor, outdent) {
    const text = editor.value;
    const start = editor.selectionStart, end = editor.selectionEnd;
    if (!outdent && !text.slice(start, end).includes('\n')) {
      replaceText(editor, start, end, '\t');
      return;
    }
    const first = text.lastIndexOf('\n', start - 1) + 1;
    const last = end > first && text[end - 1] === '\n' ? end - 1 : end;
    const lines = text.slice(first, last).split('\n');
    const changed = lines.map(line => outdent ? line.replace(/^(\t| {1,8})/, '') : line === '' ? line : '\t' + line);
    const block = changed.join('\n');
    if (block === text.slice(first, last)) return;
    replaceText(editor, first, last, block);
    editor.setSelectionRange(first, first + block.length);
  }
  // Through the browser's editing command where it has one, so that Undo takes it back.
  function replaceText(editor, start, end, replacement) {
    editor.setSelectionRange(start, end);
    if (!document.execCommand('insertText', false, replacement)) {
      editor.setRangeText(replacement, start, end, 'end');
      editor.dispatchEvent(new Event('input', {bubbles: true}));
    }
  }
  $('source').addEventListener('keydown', event => {
    if (event.key === 'Escape') {
      tabLeaves = true;
      return;
    }
    if (event.key === 'Tab' && !tabLeaves && !event.ctrlKey && !event.altKey && !event.metaKey) {
      event.preventDefault();
      indent(event.target, event.shiftKey);
      return;
    }
    if (event.key !== 'Shift') tabLeaves = false;
  });
  $('source').addEventListener('focus', () => { tabLeaves = false; });

  function assembleSoon() {
    clearTimeout(timer);
    timer = setTimeout(assembleNow, 300);
  }

  $('source').value = samples.z80.join('\n') + '\n';
  $('source').addEventListener('input', assembleSoon);
  $('settings').addEventListener('input', assembleSoon);
  $('cpu').addEventListener('change', () => {
    const other = $('cpu').value === 'z80' ? '8085' : 'z80';
    if ($('source').value === samples[other].join('\n') + '\n') {
      $('source').value = samples[$('cpu').value].join('\n') + '\n';
    }
    assembleSoon();
  });
  for (const extension of ['LST', 'OBJ', 'BIN', 'COM']) {
    $('download-' + extension.toLowerCase()).addEventListener('click', () => download('.' + extension));
  }
  assembleNow();
})();
