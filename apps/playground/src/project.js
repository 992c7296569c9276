// The project as the page keeps it: its files (text, or bytes for .INCBIN), the main source,
// the processor and the options, written to the browser's storage after each change and packed
// into the fragment of a share link (deflate-raw, then base64url). Called by main.js.

const storageKey = 'cross8-playground-project';

function base64Of(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

function bytesOfBase64(text) {
  return Uint8Array.from(atob(text), char => char.charCodeAt(0));
}

// project: {files: Map name -> string | Uint8Array, main, cpu, options: [arguments]}
export function packProject(project) {
  return JSON.stringify({
    version: 1,
    main: project.main,
    cpu: project.cpu,
    options: project.options,
    files: [...project.files].map(([name, content]) =>
      typeof content === 'string' ? {name, text: content} : {name, base64: base64Of(content)}),
  });
}

export function unpackProject(text) {
  const data = JSON.parse(text);
  if (!data || data.version !== 1 || !Array.isArray(data.files)) throw new Error('not a project of this page');
  const files = new Map();
  for (const file of data.files) {
    files.set(String(file.name), file.text !== undefined ? String(file.text) : bytesOfBase64(file.base64));
  }
  return {
    files,
    main: files.has(data.main) ? data.main : [...files.keys()][0],
    cpu: data.cpu === '8085' ? '8085' : 'z80',
    options: Array.isArray(data.options) ? data.options.map(String) : [],
  };
}

export function saveProject(project) {
  try {
    localStorage.setItem(storageKey, packProject(project));
    return true;
  } catch (failure) {
    return false;   // storage full or refused: the page goes on without it
  }
}

export function loadProject() {
  try {
    const text = localStorage.getItem(storageKey);
    return text ? unpackProject(text) : null;
  } catch (failure) {
    return null;
  }
}

async function streamed(bytes, transform) {
  const stream = new Blob([bytes]).stream().pipeThrough(transform);
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

export async function shareFragment(project) {
  const packed = await streamed(new TextEncoder().encode(packProject(project)), new CompressionStream('deflate-raw'));
  return 'project=' + base64Of(packed).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

// The project in a fragment made by shareFragment, or null when the fragment holds none.
export async function projectOfFragment(fragment) {
  const match = /^#?project=([A-Za-z0-9_-]*)$/.exec(fragment);
  if (!match) return null;
  const packed = bytesOfBase64(match[1].replace(/-/g, '+').replace(/_/g, '/'));
  const text = new TextDecoder().decode(await streamed(packed, new DecompressionStream('deflate-raw')));
  return unpackProject(text);
}
