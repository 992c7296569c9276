// The programs in the page: each assembly runs crossz80 or cross85, built as WebAssembly, in an
// instance of its own, as a process runs on a host, with its files in memory. This script
// defines window.assemble, the hook that the page's own view, its tests and pages that embed
// the assemblers call.
'use strict';

(function () {
  const programs = {
    z80: {name: 'crossz80', factory: () => self.CreateCROSSZ80, compiled: null},
    '8085': {name: 'cross85', factory: () => self.CreateCROSS85, compiled: null},
  };

  // Compiled once per program; every run instantiates it afresh.
  function compiledProgram(program) {
    if (!program.compiled) {
      program.compiled = fetch(program.name + '.wasm')
        .then(response => {
          if (!response.ok) throw new Error('cannot load ' + program.name + '.wasm');
          return response.arrayBuffer();
        })
        .then(bytes => WebAssembly.compile(bytes));
      program.compiled.catch(() => { program.compiled = null; });
    }
    return program.compiled;
  }

  function bytesOf(content) {
    if (content instanceof Uint8Array) return content;
    if (content instanceof ArrayBuffer) return new Uint8Array(content);
    return new TextEncoder().encode(String(content));
  }

  const decoder = new TextDecoder('utf-8');
  function textOf(bytes) { return bytes ? decoder.decode(bytes) : ''; }

  function endsWith(name, extension) {
    return name.toUpperCase().endsWith(extension);
  }

  // Runs one program with the arguments given over the files given (a Map from a name to
  // {bytes, size, time}, which the run changes as the program's files do) and the bytes of its
  // standard input, if any; resolves to the console bytes as written, standard output and
  // standard error in their order, standard output alone, and the exit status.
  async function runProgram(cpu, args, files, input) {
    const program = programs[cpu];
    if (!program) throw new Error('unknown processor "' + cpu + '": "z80" or "8085"');
    const compiled = await compiledProgram(program);
    const consoleBytes = [], outputBytes = [];
    let exitStatus = null;
    const instance = await program.factory()({
      hostFiles: files,
      hostInput: input,
      noInitialRun: true,
      stdin: () => null,
      stdout: byte => { consoleBytes.push(byte); outputBytes.push(byte); },
      stderr: byte => consoleBytes.push(byte),
      print: () => {},
      printErr: () => {},
      // exit() ends this instance of the program, never the page.
      quit: (status, toThrow) => { throw toThrow; },
      onExit: status => { exitStatus = status; },
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(compiled, imports).then(made => receive(made, compiled));
        return {};
      },
    });
    const returned = instance.callMain(args);
    return {console: new Uint8Array(consoleBytes), output: new Uint8Array(outputBytes),
            status: exitStatus !== null ? exitStatus : returned};
  }

  // The arguments of a run: the source's name, then the options. A name that the switch
  // scanner would cut at a '+', a '-' or a blank goes as --source=NAME, taken as written.
  function commandArguments(name, options) {
    return [/[+\- ]/.test(name) ? '--source=' + name : name, ...(options || [])];
  }

  // cpu: "z80" or "8085"; sourceText: the source, a string (written as UTF-8) or its bytes;
  // options: the command-line arguments after the source's name, such as ["+AM", "--binary"];
  // more: {name: the source's file name ("PROGRAM.ASM"), time: its modification time in
  // milliseconds, files: further files the run may open, name to text or bytes}.
  async function assemble(cpu, sourceText, options, more) {
    more = more || {};
    const name = more.name || 'PROGRAM.ASM';
    const time = more.time !== undefined ? more.time : Date.now();
    const files = new Map();
    const put = (fileName, content) => {
      const bytes = bytesOf(content);
      files.set(fileName, {bytes: bytes, size: bytes.length, time: time});
    };
    for (const [fileName, content] of Object.entries(more.files || {})) put(fileName, content);
    put(name, sourceText);
    const inputs = new Map([...files].map(([fileName, node]) => [fileName, {node: node, size: node.size, time: node.time}]));
    const run = await runProgram(cpu, commandArguments(name, options), files);

    // Outputs are the files the run created or changed, in the order it wrote them.
    const outputs = {};
    for (const [fileName, node] of files) {
      const input = inputs.get(fileName);
      if (input && input.node === node && input.size === node.size && input.time === node.time) continue;
      outputs[fileName] = node.bytes.slice(0, node.size);
    }
    const find = extension => Object.keys(outputs).find(fileName => endsWith(fileName, extension));
    const listing = find('.LST'), object = find('.OBJ'), image = find('.BIN'), com = find('.COM');
    return {
      listing: textOf(listing && outputs[listing]),
      object: textOf(object && outputs[object]),
      image: image ? outputs[image] : undefined,
      com: com ? outputs[com] : undefined,
      console: textOf(run.console),
      status: run.status,
      files: outputs,
    };
  }

  // The files of a run, from names to text or bytes, each with the time given.
  function fileMap(entries, time) {
    const files = new Map();
    for (const [fileName, content] of entries) {
      const bytes = bytesOf(content);
      files.set(fileName, {bytes: bytes, size: bytes.length, time: time});
    }
    return files;
  }

  // A session with the language server, `PROGRAM --lsp OPTIONS`: the messages (objects) go to
  // its standard input as the protocol frames them, all at once, and the run reads the files
  // given where no message opened them; resolves to the messages it sent, in their order.
  async function serveLanguage(cpu, messages, options, files) {
    const encoder = new TextEncoder();
    const parts = [];
    for (const message of messages) {
      const body = encoder.encode(JSON.stringify(message));
      parts.push(encoder.encode('Content-Length: ' + body.length + '\r\n\r\n'), body);
    }
    const input = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
    let at = 0;
    for (const part of parts) { input.set(part, at); at += part.length; }
    const run = await runProgram(cpu, ['--lsp', ...(options || [])],
                                 fileMap(Object.entries(files || {}), Date.now()), input);
    const sent = [], output = run.output;
    let from = 0;
    while (from < output.length) {
      const head = decoder.decode(output.subarray(from, Math.min(output.length, from + 256)));
      const match = /^Content-Length: (\d+)\r\n(?:[^\r\n]+\r\n)*?\r\n/i.exec(head);
      if (!match) break;
      const start = from + encoder.encode(match[0]).length, end = start + Number(match[1]);
      sent.push(JSON.parse(decoder.decode(output.subarray(start, end))));
      from = end;
    }
    return sent;
  }

  self.assemble = assemble;
  self.assemble.serveLanguage = serveLanguage;
  self.assemble.commandArguments = commandArguments;
})();
