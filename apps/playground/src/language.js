// The language server in the page: each question is one session of `PROGRAM --lsp` over the
// project's files (opened as an editor opens them, the main source first), so that hover and
// go to definition give the server's own answers. Called by main.js; markdownNode renders the
// little markdown a hover holds (paragraphs, bold, code) without taking any of it as HTML.

function uriOfName(name) {
  return 'file:///' + name.split('/').map(encodeURIComponent).join('/');
}

// The server names a file found through a relative include folder by that relative path
// ("file://lib/X.ASM"): both forms name the project's file.
export function nameOfUri(uri) {
  return decodeURIComponent(uri.replace(/^file:\/\/\/?/, ''));
}

// The long options a server takes: those that change what a source means, and the table of
// instruction times its hover reads.
function serverOptions(options) {
  return options.filter(option => /^--(define|include-dir)=|^--cycles(=|$)/.test(option) || option === '--undocumented');
}

// project: {files: name -> text (as assembled) or bytes, main, options}; resolves to the
// request's result, or null.
export async function askLanguageServer(cpu, method, project, name, line, character) {
  const names = Object.keys(project.files).filter(file => typeof project.files[file] === 'string');
  names.sort((a, b) => (b === project.main) - (a === project.main));
  const messages = [
    {jsonrpc: '2.0', id: 1, method: 'initialize',
     params: {processId: null, rootUri: null, capabilities: {general: {positionEncodings: ['utf-16']}}}},
    {jsonrpc: '2.0', method: 'initialized', params: {}},
    ...names.map(file => ({jsonrpc: '2.0', method: 'textDocument/didOpen', params: {
      textDocument: {uri: uriOfName(file), languageId: 'asm', version: 1, text: project.files[file]}}})),
    {jsonrpc: '2.0', id: 2, method, params: {textDocument: {uri: uriOfName(name)}, position: {line, character}}},
    {jsonrpc: '2.0', id: 3, method: 'shutdown'},
    {jsonrpc: '2.0', method: 'exit'},
  ];
  const sent = await self.assemble.serveLanguage(cpu, messages, serverOptions(project.options), project.files);
  const answer = sent.find(message => message.id === 2);
  return answer && answer.result !== undefined ? answer.result : null;
}

function inline(parent, text) {
  for (const piece of text.split(/(\*\*[^*]+\*\*|`[^`]+`)/)) {
    if (!piece) continue;
    if (piece.startsWith('**') && piece.endsWith('**') && piece.length > 4) {
      parent.appendChild(document.createElement('strong')).textContent = piece.slice(2, -2);
    } else if (piece.startsWith('`') && piece.endsWith('`') && piece.length > 2) {
      parent.appendChild(document.createElement('code')).textContent = piece.slice(1, -1);
    } else {
      parent.appendChild(document.createTextNode(piece));
    }
  }
}

export function markdownNode(text) {
  const root = document.createElement('div');
  const blocks = text.split(/```[^\n]*\n?/);
  blocks.forEach((block, index) => {
    if (index % 2 === 1) {
      root.appendChild(document.createElement('pre')).textContent = block.replace(/\n$/, '');
      return;
    }
    for (const paragraph of block.split(/\n\s*\n/)) {
      if (!paragraph.trim()) continue;
      inline(root.appendChild(document.createElement('p')), paragraph.trim());
    }
  });
  return root;
}
