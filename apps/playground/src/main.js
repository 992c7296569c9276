// The page's view: the project's files in a code editor, the settings as command-line options,
// an assembly through window.assemble after every change (one at a time, the changes made
// meanwhile taken together by the next), and the outcome: the listing (pointing back at the
// source lines), the diagnostics marked at their characters, the symbol table, the object file,
// the console and the files to download. Defines window.playground, the hook for tests and
// pages that embed this one.
import {EditorState, StateEffect, StateField, RangeSetBuilder, Prec} from '@codemirror/state';
import {EditorView, Decoration, keymap, lineNumbers, highlightActiveLine, highlightActiveLineGutter,
  drawSelection, highlightSpecialChars, hoverTooltip} from '@codemirror/view';
import {defaultKeymap, history, historyKeymap, insertTab, indentLess, insertNewline, simplifySelection} from '@codemirror/commands';
import {syntaxHighlighting, indentUnit} from '@codemirror/language';
import {tagHighlighter} from '@lezer/highlight';
import {lintGutter, setDiagnostics} from '@codemirror/lint';
import {autocompletion, startCompletion, closeCompletion, acceptCompletion, moveCompletionSelection} from '@codemirror/autocomplete';
import {searchKeymap, highlightSelectionMatches} from '@codemirror/search';
import {languages, tokenClasses} from './dialect.js';
import {readListing, symbolTable} from './listing.js';
import {loadProject, saveProject, shareFragment, projectOfFragment} from './project.js';
import {storedZip} from './zip.js';
import {askLanguageServer, nameOfUri, markdownNode} from './language.js';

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
const sampleText = cpu => samples[cpu].join('\n') + '\n';
const programName = {z80: 'crossz80', '8085': 'cross85'};

let project = null;          // {files: Map name -> text | bytes, main, cpu, options}
let current = null;          // the file open in the editor
const editorStates = new Map();
let latest = null;           // the outcome shown
let listing = {lines: [], kinds: [], places: [], byPlace: new Map()};
let diagnostics = [];        // of the outcome shown: {file, line, column, severity, text}
let skipped = new Map();     // file key -> the lines of branches not taken
let started = 0, running = false, again = false;
let waiting = [];            // run() calls: {from, resolve}
const timings = {firstShown: null, lastEdit: null, lastUpdate: null, updates: 0};
let editSince = null;        // the first change not yet shown

// One spelling of a file's name for matching: '/' for '\', no "." steps, ".." applied, and
// capitals, as the browser host matches a name the program opens.
function keyOf(name) {
  const parts = [];
  for (const part of String(name).split(/[\\/]/)) {
    if (part === '..') parts.pop();
    else if (part && part !== '.') parts.push(part);
  }
  return parts.join('/').toUpperCase();
}

function projectName(name) {
  const key = keyOf(name);
  return [...project.files.keys()].find(file => keyOf(file) === key);
}

// Text is assembled with CR LF line ends, as a DOS editor saves it, so that the programs'
// line numbers are the editor's.
function assembled(content) {
  if (typeof content !== 'string') return content;
  const text = content.replace(/\r\n?/g, '\n');
  return text === '' ? '' : text.replace(/\n/g, '\r\n') + (text.endsWith('\n') ? '' : '\r\n');
}

// ---- settings as options

const words = value => value.trim().split(/\s+/).filter(Boolean);

function optionsFromForm() {
  const args = [];
  if ($('format').value) args.push($('format').value);
  if ($('undocumented').checked) args.push('--undocumented');
  if ($('binary').checked) {
    args.push('--binary');
    for (const [id, option] of [['fill', '--fill='], ['image-start', '--image-start='], ['image-size', '--image-size=']]) {
      const value = $(id).value.trim();
      if (value) args.push(option + value);
    }
  }
  if ($('com').checked) args.push('--com');
  if ($('sld').checked) args.push('--sld');
  if ($('deps').checked) args.push('--deps');
  for (const define of words($('defines').value)) args.push('--define=' + define);
  for (const folder of words($('include-dirs').value)) args.push('--include-dir=' + folder);
  args.push(...words($('more-options').value));
  return args;
}

function formFromOptions(args) {
  const binary = args.includes('--binary');
  const defines = [], folders = [], more = [];
  $('format').value = '';
  for (const id of ['undocumented', 'binary', 'com', 'sld', 'deps']) $(id).checked = false;
  for (const id of ['fill', 'image-start', 'image-size']) $(id).value = '';
  for (const arg of args) {
    const image = /^--(fill|image-start|image-size)=(.*)$/.exec(arg);
    if (arg === '+AM' || arg === '+AI') $('format').value = arg === '+AM' ? '+AM' : '';
    else if (['--undocumented', '--binary', '--com', '--sld', '--deps'].includes(arg)) $(arg.slice(2)).checked = true;
    else if (image && binary && image[2] && !/\s/.test(image[2])) $(image[1]).value = image[2];
    else if (/^--define=\S+$/.test(arg)) defines.push(arg.slice(9));
    else if (/^--include-dir=\S+$/.test(arg)) folders.push(arg.slice(14));
    else more.push(arg);
  }
  $('defines').value = defines.join(' ');
  $('include-dirs').value = folders.join(' ');
  $('more-options').value = more.join(' ');
  imageFields();
}

function imageFields() {
  for (const id of ['fill', 'image-start', 'image-size']) $(id).disabled = !$('binary').checked;
}

// The diagnostics come as the vc form, whose column counts a tab as one character, as the
// editor does; it is given last, after the settings' own options.
function runArguments() {
  return [...project.options, '--diagnostic-format=vc'];
}

// ---- the editor

const setSkipped = StateEffect.define();
const skippedLines = StateField.define({
  create: () => Decoration.none,
  update(value, transaction) {
    value = value.map(transaction.changes);
    for (const effect of transaction.effects) {
      if (!effect.is(setSkipped)) continue;
      const builder = new RangeSetBuilder();
      const doc = transaction.state.doc;
      for (const line of [...effect.value].sort((a, b) => a - b)) {
        if (line >= 1 && line <= doc.lines) builder.add(doc.line(line).from, doc.line(line).from, Decoration.line({class: 'cm-skipped'}));
      }
      value = builder.finish();
    }
    return value;
  },
  provide: field => EditorView.decorations.from(field),
});

const highlighter = syntaxHighlighting(tagHighlighter(tokenClasses));

function editorExtensions(cpu) {
  return [
    lineNumbers(), highlightActiveLineGutter(), highlightSpecialChars(), history(), drawSelection(),
    highlightActiveLine(), highlightSelectionMatches(), lintGutter(), skippedLines,
    languages[cpu], highlighter, indentUnit.of('\t'), EditorState.tabSize.of(8),
    keymap.of([
      // Tab puts a tab at the cursor or indents the selected lines; Escape then Tab leaves.
      {key: 'Tab', run: insertTab, shift: indentLess},
      // Escape lets the next Tab move on, a selection or not (it also drops the selection).
      {key: 'Escape', run: view => { simplifySelection(view); view.setTabFocusMode(2000); return true; }},
      // A new line starts at the left margin, where a label goes.
      {key: 'Enter', run: insertNewline},
      {key: 'F12', run: view => { goToDefinition(view.state.selection.main.head); return true; }},
      ...defaultKeymap, ...historyKeymap, ...searchKeymap,
    ]),
    EditorView.contentAttributes.of({'aria-label': 'source', 'aria-describedby': 'keys'}),
    hoverTooltip(hoverAt, {hoverTime: 300}),
    // Completion opens on Ctrl-Space only, so that typing (and Enter) is never taken over.
    autocompletion({override: [completeAt], activateOnTyping: false, defaultKeymap: false}),
    Prec.highest(keymap.of([
      {key: 'Ctrl-Space', run: startCompletion},
      {key: 'Escape', run: closeCompletion},
      {key: 'ArrowDown', run: moveCompletionSelection(true)},
      {key: 'ArrowUp', run: moveCompletionSelection(false)},
      {key: 'Enter', run: acceptCompletion},
    ])),
    EditorView.domEventHandlers({mousedown: (event, view) => {
      if (!(event.ctrlKey || event.metaKey) || event.button !== 0) return false;
      const position = view.posAtCoords({x: event.clientX, y: event.clientY});
      if (position === null) return false;
      event.preventDefault();
      goToDefinition(position);
      return true;
    }}),
    EditorView.updateListener.of(update => {
      if (update.docChanged && current !== null && typeof project.files.get(current) === 'string') {
        project.files.set(current, update.state.doc.toString());
        timings.lastEdit = performance.now();
        if (editSince === null) editSince = timings.lastEdit;
        requestRun();
      }
      if (update.docChanged || update.selectionSet) showCursorInListing();
    }),
  ];
}

const editor = new EditorView({parent: $('source')});

// Each file keeps its own editor state (and so its own undo history) while the page is open.
function stateOf(name) {
  let kept = editorStates.get(name);
  if (!kept || kept.cpu !== project.cpu) {
    kept = {state: EditorState.create({doc: project.files.get(name), extensions: editorExtensions(project.cpu)}),
            cpu: project.cpu};
    editorStates.set(name, kept);
  }
  return kept.state;
}

function openFile(name) {
  if (!project.files.has(name)) return;
  if (current !== null && editorStates.has(current)) editorStates.get(current).state = editor.state;
  current = name;
  const content = project.files.get(name);
  const binary = typeof content !== 'string';
  $('source').hidden = binary;
  $('binary-file').hidden = !binary;
  $('current-name').textContent = name + (name === project.main ? ' (main)' : '');
  if (binary) {
    $('binary-file').textContent = hexDump(content);
  } else {
    editor.setState(stateOf(name));
    markEditor();
  }
  renderFiles();
  showCursorInListing();
}

function hexDump(bytes) {
  const lines = [bytes.length + ' bytes, placed by .INCBIN'];
  for (let at = 0; at < Math.min(bytes.length, 4096); at += 16) {
    const row = [...bytes.subarray(at, at + 16)].map(byte => byte.toString(16).toUpperCase().padStart(2, '0'));
    lines.push(at.toString(16).toUpperCase().padStart(4, '0') + '  ' + row.join(' '));
  }
  if (bytes.length > 4096) lines.push('...');
  return lines.join('\n');
}

// The diagnostics and the branches not taken of the file in the editor, from the outcome shown.
function markEditor() {
  if (current === null || typeof project.files.get(current) !== 'string') return;
  const key = keyOf(current);
  const doc = editor.state.doc;
  const marks = [];
  for (const found of diagnostics) {
    if (keyOf(found.file) !== key) continue;
    const line = doc.line(Math.min(Math.max(found.line, 1), doc.lines));
    let from = line.from, to = line.to;
    if (found.column !== null) {
      from = line.from + Math.min(found.column - 1, line.length);
      to = Math.min(from + 1, line.to);
    }
    marks.push({from, to, severity: found.severity, message: found.text, source: programName[project.cpu]});
  }
  editor.dispatch(setDiagnostics(editor.state, marks));
  editor.dispatch({effects: setSkipped.of(skipped.get(key) || new Set())});
}

function jumpTo(name, line, column) {
  const target = projectName(name);
  if (target === undefined) return;
  if (target !== current) openFile(target);
  if (typeof project.files.get(target) !== 'string') return;
  const doc = editor.state.doc;
  const at = doc.line(Math.min(Math.max(line, 1), doc.lines));
  const offset = at.from + Math.min(Math.max((column || 1) - 1, 0), at.length);
  editor.dispatch({selection: {anchor: offset}, effects: EditorView.scrollIntoView(offset, {y: 'center'})});
  editor.focus();
}

// ---- hover and go to definition, answered by the language server run in the page

// The server's answer (its "result") to a request on a position of a file of the project.
async function askAt(method, name, line, character) {
  const files = {};
  for (const [file, content] of project.files) files[file] = assembled(content);
  return askLanguageServer(project.cpu, method, {files, main: project.main, options: project.options},
                           name, line, character);
}

async function hoverAt(view, position) {
  if (current === null) return null;
  const line = view.state.doc.lineAt(position);
  const answer = await askAt('textDocument/hover', current, line.number - 1, position - line.from);
  if (!answer || !answer.contents) return null;
  return {pos: position, create: () => {
    const dom = document.createElement('div');
    dom.className = 'cm-hover-service';
    dom.appendChild(markdownNode(answer.contents.value || ''));
    return {dom};
  }};
}

// The server's completion items: its mnemonics, directives, registers and the project's names
// and macros that fit the field of the line, filtered here by what is typed of the word.
const completionTypes = {3: 'function', 6: 'variable', 14: 'keyword', 21: 'constant', 12: 'variable', 9: 'namespace'};

async function completeAt(context) {
  if (current === null) return null;
  const word = context.matchBefore(/[A-Za-z0-9_.@?$]*/);
  const line = context.state.doc.lineAt(context.pos);
  const answer = await askAt('textDocument/completion', current, line.number - 1, context.pos - line.from);
  const items = answer && (Array.isArray(answer) ? answer : answer.items);
  if (!items || !items.length) return null;
  return {
    from: word ? word.from : context.pos,
    options: items.map(item => ({label: item.label, detail: item.detail || undefined,
                                 type: completionTypes[item.kind] || 'text'})),
    validFor: /^[A-Za-z0-9_.@?$]*$/,
  };
}

async function goToDefinition(position) {
  if (current === null) return;
  const line = editor.state.doc.lineAt(position);
  const answer = await askAt('textDocument/definition', current, line.number - 1, position - line.from);
  const target = Array.isArray(answer) ? answer[0] : answer;
  if (!target || !target.uri) return;
  const start = target.range.start;
  jumpTo(nameOfUri(target.uri), start.line + 1, start.character + 1);
}

// ---- the listing

const setCurrentLine = StateEffect.define();
const currentLine = StateField.define({
  create: () => Decoration.none,
  update(value, transaction) {
    for (const effect of transaction.effects) {
      if (effect.is(setCurrentLine)) {
        value = effect.value === null ? Decoration.none :
          Decoration.set([Decoration.line({class: 'cm-current'}).range(transaction.state.doc.line(effect.value).from)]);
      }
    }
    return value;
  },
  provide: field => EditorView.decorations.from(field),
});

const listingView = new EditorView({parent: $('listing')});

function listingState(text, kinds) {
  const builder = new RangeSetBuilder();
  const state = EditorState.create({doc: text});
  for (let i = 0; i < kinds.length; ++i) {
    if (!kinds[i].size) continue;
    builder.add(state.doc.line(i + 1).from, state.doc.line(i + 1).from,
      Decoration.line({class: [...kinds[i]].map(kind => 'cm-' + kind).join(' ')}));
  }
  return EditorState.create({doc: text, extensions: [
    EditorState.readOnly.of(true), EditorView.editable.of(false), EditorState.tabSize.of(8),
    highlightSpecialChars(), EditorView.decorations.of(builder.finish()), currentLine,
    EditorView.domEventHandlers({mousedown: listingClick}),
  ]});
}

function listingClick(event, view) {
  const position = view.posAtCoords({x: event.clientX, y: event.clientY});
  if (position === null) return false;
  const place = listing.places[view.state.doc.lineAt(position).number - 1];
  if (!place) return false;
  event.preventDefault();
  jumpTo(place.file, place.line, 1);
  return true;
}

function showListing(text) {
  const scroll = listingView.scrollDOM.scrollTop;
  const read = readListing(text, project.main);
  read.byPlace = new Map();
  read.places.forEach((place, index) => {
    if (!place) return;
    const key = keyOf(place.file) + '\n' + place.line;
    if (!read.byPlace.has(key)) read.byPlace.set(key, index);
  });
  listing = read;
  listingView.setState(listingState(read.lines.join('\n'), read.kinds));
  listingView.scrollDOM.scrollTop = scroll;
  skipped = new Map();
  read.places.forEach((place, index) => {
    if (!place || !read.kinds[index].has('skipped')) return;
    const key = keyOf(place.file);
    if (!skipped.has(key)) skipped.set(key, new Set());
    skipped.get(key).add(place.line);
  });
}

// The listing line of the editor's cursor, highlighted and scrolled into the listing's view.
function showCursorInListing() {
  if (current === null || !listing.byPlace) return;
  const line = editor.state.doc.lineAt(editor.state.selection.main.head).number;
  const index = typeof project.files.get(current) === 'string' ? listing.byPlace.get(keyOf(current) + '\n' + line) : undefined;
  listingView.dispatch({effects: setCurrentLine.of(index === undefined ? null : index + 1)});
  if (index === undefined) return;
  const block = listingView.lineBlockAt(listingView.state.doc.line(index + 1).from);
  const scroller = listingView.scrollDOM;
  const top = block.top + listingView.documentTop - scroller.getBoundingClientRect().top + scroller.scrollTop;
  if (top < scroller.scrollTop || top + block.height > scroller.scrollTop + scroller.clientHeight) {
    scroller.scrollTop = Math.max(0, top - scroller.clientHeight / 3);
  }
}

// ---- running

function diagnosticsOf(consoleText) {
  const found = [];
  for (const raw of consoleText.split('\n')) {
    const line = raw.replace(/\r$/, '');
    const match = /^(.*)\((\d+)(?:,(\d+))?\): (warning|error) (\d+): (.*)$/.exec(line);
    if (match) {
      found.push({file: match[1], line: Number(match[2]), column: match[3] ? Number(match[3]) : null,
                  severity: match[4], text: line});
    }
  }
  return found;
}

function fileWith(extension) {
  if (!latest) return undefined;
  return Object.keys(latest.files).find(name => name.toUpperCase().endsWith(extension));
}

const outputKinds = ['LST', 'OBJ', 'BIN', 'COM', 'SLD', 'D'];
const listedDiagnostics = 1000;

function show(outcome, request) {
  latest = outcome;
  showListing(outcome.listing);
  $('symbols').textContent = symbolTable(outcome.listing);
  $('object').textContent = outcome.object;
  $('console').textContent = outcome.console;
  $('status').textContent = '(exit status ' + outcome.status + ')';
  diagnostics = diagnosticsOf(outcome.console);
  const list = $('diagnostics');
  list.textContent = '';
  // A source with a fault on every line shows the first of them here, all of them as markers.
  for (const found of diagnostics.slice(0, listedDiagnostics)) {
    const item = document.createElement('li');
    item.textContent = found.text;
    item.dataset.file = found.file;
    item.dataset.line = found.line;
    item.addEventListener('click', () => jumpTo(found.file, found.line, found.column || 1));
    list.appendChild(item);
  }
  if (diagnostics.length > listedDiagnostics) {
    const more = document.createElement('li');
    more.className = 'more';
    more.textContent = 'and ' + (diagnostics.length - listedDiagnostics) + ' more, on the console';
    list.appendChild(more);
  }
  for (const extension of outputKinds) {
    $('download-' + extension.toLowerCase()).disabled = fileWith('.' + extension) === undefined;
  }
  markEditor();
  showCursorInListing();
  const now = performance.now();
  if (timings.firstShown === null) timings.firstShown = now;
  if (editSince !== null && request.edits) {
    timings.lastUpdate = now - timings.lastEdit;
    timings.updates += 1;
    editSince = null;
  }
  document.body.dataset.assembled = String(request.number);
  const done = waiting.filter(waiter => waiter.from <= request.number);
  waiting = waiting.filter(waiter => waiter.from > request.number);
  for (const waiter of done) waiter.resolve(outcome);
}

async function runNow() {
  running = true;
  const request = {number: ++started, edits: editSince !== null};
  project.options = optionsFromForm();
  saveProject(project);
  $('command').textContent = programName[project.cpu] + ' ' +
    self.assemble.commandArguments(project.main, project.options).join(' ');
  const files = {};
  for (const [name, content] of project.files) if (name !== project.main) files[name] = assembled(content);
  try {
    const outcome = await self.assemble(project.cpu, assembled(project.files.get(project.main)), runArguments(),
                                        {name: project.main, files});
    show(outcome, request);
  } catch (failure) {
    $('console').textContent = String(failure);
    document.body.dataset.assembled = String(request.number);
  }
  running = false;
  if (again) {
    again = false;
    runNow();
  }
}

function requestRun() {
  if (running) again = true;
  else runNow();
}

// ---- the project

function renderFiles() {
  const list = $('files');
  list.textContent = '';
  for (const [name, content] of project.files) {
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = name;
    button.addEventListener('click', () => openFile(name));
    item.appendChild(button);
    item.dataset.name = name;
    if (name === project.main) item.append(' (main)');
    if (typeof content !== 'string') item.append(' (' + content.length + ' bytes)');
    item.classList.toggle('current', name === current);
    list.appendChild(item);
  }
}

function note(text) {
  $('share-link').textContent = text;
}

function putFile(name, content) {
  if (content instanceof ArrayBuffer) content = new Uint8Array(content);
  if (typeof content === 'string') content = content.replace(/\r\n?/g, '\n');
  // A name that differs from a file's only in case names that file, as the programs read it.
  const existing = projectName(name);
  const wasMain = existing === project.main;
  if (existing !== undefined && existing !== name) removeFile(existing, false);
  project.files.set(name, content);
  if (wasMain) project.main = name;
  editorStates.delete(name);
  if (name === current) { current = null; openFile(name); }
}

function removeFile(name, reopen = true) {
  if (!project.files.has(name)) return;
  project.files.delete(name);
  editorStates.delete(name);
  if (project.files.size === 0) project.files.set('PROGRAM.ASM', '');
  if (name === project.main) project.main = [...project.files.keys()][0];
  if (name === current) current = null;
  if (reopen) openFile(current === null ? project.main : current);
}

function newName() {
  const name = $('file-name').value.trim();
  if (!name) { note('Give the file a name first.'); return null; }
  if (projectName(name) !== undefined) { note('The project already has a file ' + name + '.'); return null; }
  return name;
}

// An uploaded file is text when it reads as UTF-8 without control characters other than tab,
// line ends, form feed and Ctrl-Z; anything else is kept as bytes, for .INCBIN.
function uploaded(bytes) {
  try {
    const text = new TextDecoder('utf-8', {fatal: true}).decode(bytes);
    return /[\x00-\x08\x0B\x0E-\x19\x1B-\x1F\x7F]/.test(text) ? bytes : text;
  } catch (failure) {
    return bytes;
  }
}

function wire() {
  $('settings').addEventListener('input', event => {
    imageFields();
    if (event.target.id !== 'cpu') requestRun();
  });
  $('cpu').addEventListener('change', () => {
    const other = $('cpu').value === 'z80' ? '8085' : 'z80';
    project.cpu = $('cpu').value;
    if (project.files.get(project.main) === sampleText(other)) putFile(project.main, sampleText(project.cpu));
    const name = current;
    current = null;
    openFile(name);
    requestRun();
  });
  $('new-file').addEventListener('click', () => {
    const name = newName();
    if (name === null) return;
    putFile(name, '');
    openFile(name);
    requestRun();
  });
  $('rename-file').addEventListener('click', () => {
    const name = newName();
    if (name === null || current === null) return;
    const content = project.files.get(current);
    const wasMain = current === project.main;
    const order = [...project.files].map(([file, data]) => file === current ? [name, content] : [file, data]);
    project.files = new Map(order);
    editorStates.delete(current);
    if (wasMain) project.main = name;
    current = null;
    openFile(name);
    requestRun();
  });
  $('delete-file').addEventListener('click', () => { removeFile(current); requestRun(); });
  $('main-file').addEventListener('click', () => { project.main = current; openFile(current); requestRun(); });
  $('upload').addEventListener('change', async () => {
    for (const file of $('upload').files) putFile(file.name, uploaded(new Uint8Array(await file.arrayBuffer())));
    $('upload').value = '';
    renderFiles();
    requestRun();
  });
  $('share').addEventListener('click', async () => {
    const link = await shareLink();
    const anchor = document.createElement('a');
    anchor.href = link;
    anchor.textContent = 'link to this project';
    anchor.id = 'share-anchor';
    $('share-link').textContent = '';
    $('share-link').append(anchor, ' (' + link.length + ' characters)');
    try { await navigator.clipboard.writeText(link); $('share-link').append(', copied'); } catch (failure) { /* no clipboard */ }
  });
  $('download-all').addEventListener('click', () => {
    const entries = [...project.files].map(([name, content]) => ({name, bytes: bytesOf(assembled(content))}));
    for (const [name, bytes] of Object.entries(latest ? latest.files : {})) {
      if (projectName(name) === undefined) entries.push({name, bytes});
    }
    const base = project.main.replace(/^.*[\\/]/, '').replace(/\.[^.]*$/, '') || 'PROJECT';
    offer(base + '.zip', storedZip(entries, new Date()));
  });
  for (const extension of outputKinds) {
    $('download-' + extension.toLowerCase()).addEventListener('click', () => {
      const name = fileWith('.' + extension);
      if (name !== undefined) offer(name.split('/').pop(), new Blob([latest.files[name]], {type: 'application/octet-stream'}));
    });
  }
}

function bytesOf(content) {
  return typeof content === 'string' ? new TextEncoder().encode(content) : content;
}

function offer(name, blob) {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

async function shareLink() {
  return location.href.replace(/#.*$/, '') + '#' + await shareFragment(project);
}

// ---- the hook

function whenShown() {
  return new Promise(resolve => waiting.push({from: started + 1, resolve}));
}

self.playground = {
  files: () => Object.fromEntries([...project.files].map(([name, content]) =>
    [name, typeof content === 'string' ? content : content.slice()])),
  open(name, content) {
    putFile(String(name), content === undefined ? '' : content);
    openFile(String(name));
    requestRun();
  },
  remove(name) { removeFile(String(name)); requestRun(); },
  setMain(name) {
    if (!project.files.has(name)) throw new Error('no file ' + name + ' in the project');
    project.main = name;
    openFile(current);
    requestRun();
  },
  setOptions(list) {
    formFromOptions((list || []).map(String));
    requestRun();
  },
  run() {
    const shown = whenShown();
    requestRun();
    return shown;
  },
  shareLink,
  // The language server's answers, as it gives them to an editor (zero-based line, UTF-16
  // character; a location's uri is "file:///" and the file's name).
  hover: (name, line, column) => askAt('textDocument/hover', String(name), line, column),
  definition: (name, line, column) => askAt('textDocument/definition', String(name), line, column),
  completion: (name, line, column) => askAt('textDocument/completion', String(name), line, column),
  // What the page shows: the listing as in its view, the symbol table, the object file, the
  // console and the diagnostics; the editor's file and cursor (one-based line and column).
  shown: () => ({
    listing: listingView.state.doc.toString(), symbols: $('symbols').textContent,
    object: $('object').textContent, console: $('console').textContent,
    diagnostics: diagnostics.map(found => ({...found})),
  }),
  cursor() {
    const head = editor.state.selection.main.head, line = editor.state.doc.lineAt(head);
    return {name: current, line: line.number, column: head - line.from + 1, offset: head};
  },
  timings: () => ({...timings}),
};

async function start() {
  let shared = null;
  if (location.hash) {
    try {
      shared = await projectOfFragment(location.hash);
    } catch (failure) {
      note('The link\'s project could not be read: ' + failure);
    }
    if (shared) window.history.replaceState(null, '', location.href.replace(/#.*$/, ''));
  }
  project = shared || loadProject() ||
    {files: new Map([['PROGRAM.ASM', sampleText('z80')]]), main: 'PROGRAM.ASM', cpu: 'z80', options: []};
  $('cpu').value = project.cpu;
  formFromOptions(project.options);
  wire();
  openFile(project.main);
  runNow();
}

start();
