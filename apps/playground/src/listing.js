// Reads a listing as the page shows it: each line's text without its page break, what kind of
// line it is, and the file and line of the source it lists (through the "; file" marks of
// included files and the numbers of the lines), so that the editor and the listing can point
// at each other. Called by main.js after each run.

// kinds: 'page' a line that starts a page, 'fault' a caret or message line, 'skipped' a line of
// a branch not taken (a number and no address), 'expanded' a line of a macro expansion.
export function readListing(text, mainName) {
  const raw = text.replace(/\r\n/g, '\n').split('\n');
  if (raw.length && raw[raw.length - 1] === '') raw.pop();
  const lines = [], kinds = [], places = [];
  const files = [{name: mainName, line: 0}];
  let lastNumber = 0, lastFrame = null, place = null, lastSource = -1;
  raw.forEach((line, index) => {
    const kind = new Set();
    if (line.includes('\f')) { kind.add('page'); line = line.replace(/\f/g, ''); }
    const numbered = /^(\d{6})([ +])/.exec(line);
    if (numbered) {
      lastSource = index;
      const number = Number(numbered[1]);
      const frame = files[files.length - 1];
      if (numbered[2] === '+') {
        kind.add('expanded');
      } else {
        // Lines not listed (the listing turned off) still count within one file.
        frame.line += lastFrame === frame ? Math.max(1, number - lastNumber) : 1;
        lastFrame = frame;
        place = {file: frame.name, line: frame.line};
      }
      if (numbered[2] === '+') lastFrame = null;
      lastNumber = number;
      if (/^\d{6}[ +]( {4}|\s*$)/.test(line)) kind.add('skipped');
    } else {
      const mark = /^\s+; (end of )?file (.+)$/.exec(line);
      if (mark && !mark[1]) {
        files.push({name: mark[2], line: 0});
        lastFrame = null;
      } else if (mark && files.length > 1) {
        files.pop();
        lastFrame = null;
      } else if (/^\s*\^\s*$/.test(line) || line.startsWith('  *****')) {
        kind.add('fault');
      }
    }
    lines.push(line);
    kinds.push(kind);
    // A caret, a message and the continuation of a line's bytes belong to the line above.
    places.push(numbered || kind.has('fault') || /^ {7}[0-9A-F]{4} /.test(line) ? place : null);
  });
  // Past the last source line come the symbol table's pages: they point nowhere.
  for (let i = lastSource + 1; i < places.length; ++i) {
    if (kinds[i].has('fault')) continue;
    places[i] = null;
  }
  return {lines, kinds, places};
}

// The symbol table: from the page break after the last numbered source line.
export function symbolTable(text) {
  const raw = text.replace(/\r\n/g, '\n').split('\n');
  let last = -1;
  raw.forEach((line, index) => { if (/^\f?\d{6}[ +]/.test(line)) last = index; });
  const start = raw.findIndex((line, index) => index > last && line.startsWith('\f'));
  return start < 0 ? '' : raw.slice(start).join('\n').replace(/\f/g, '');
}
