// The playground: runs lpplot in process on every change of the data or
// the options, as `lpplot data.dat OPTIONS` in a folder of the module's
// own memory, and shows what it wrote.
'use strict';

const kFolder = '/playground';
const kExamples = ['crossing.dat', 'family.dat', 'freeform.dat', 'rainfall.dat', 'sine.dat'];

// The words of the options: split at blanks; a word in double quotes may
// hold blanks, and "" is an empty word.
function splitWords(line) {
  const words = [];
  const pattern = /"([^"]*)"?|(\S+)/g;
  for (const match of line.matchAll(pattern)) words.push(match[1] ?? match[2]);
  return words;
}

// Bytes as a string of one character per byte, as the test compares them.
function byteString(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 8192) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
  }
  return text;
}

// The program's bytes as the page shows them: UTF-8 text with LF line ends.
function shown(bytes) {
  return new TextDecoder().decode(bytes).replace(/\r\n/g, '\n');
}

function start(module) {
  const FS = module.FS;
  const encoder = new TextEncoder();
  const element = (id) => document.getElementById(id);
  const example = element('example');
  const data = element('data');
  const options = element('options');
  const download = element('download');
  let downloadUrl = null;
  FS.mkdir(kFolder);

  function streamBytes(stream) {
    const at = module._lpplot_playground_bytes(stream);
    return module.HEAPU8.slice(at, at + module._lpplot_playground_size(stream));
  }

  function run() {
    for (const name of FS.readdir(kFolder)) {
      if (name !== '.' && name !== '..') FS.unlink(kFolder + '/' + name);
    }
    FS.writeFile(kFolder + '/data.dat', encoder.encode(data.value));
    const words = ['lpplot', 'data.dat', ...splitWords(options.value)];
    const wordBytes = encoder.encode(words.join('\0') + '\0');
    const folderBytes = encoder.encode(kFolder + '\0');
    const wordsAt = module._malloc(wordBytes.length);
    const folderAt = module._malloc(folderBytes.length);
    module.HEAPU8.set(wordBytes, wordsAt);
    module.HEAPU8.set(folderBytes, folderAt);
    const status = module._lpplot_playground_run(folderAt, wordsAt, words.length, 0, 0);
    module._free(wordsAt);
    module._free(folderAt);

    const output = streamBytes(1);
    const error = streamBytes(2);
    element('page').textContent = shown(output);
    element('errors').textContent = shown(error);
    element('status').textContent = String(status);
    // The file the run made (-o), offered as a download.
    if (downloadUrl) URL.revokeObjectURL(downloadUrl);
    downloadUrl = null;
    download.classList.add('hidden');
    const made = FS.readdir(kFolder).filter((name) => name !== '.' && name !== '..' &&
                                                     name !== 'data.dat' &&
                                                     FS.isFile(FS.stat(kFolder + '/' + name).mode));
    if (made.length > 0) {
      downloadUrl = URL.createObjectURL(new Blob([FS.readFile(kFolder + '/' + made[0])]));
      download.href = downloadUrl;
      download.download = made[0];
      download.textContent = 'download the output file ' + made[0];
      download.classList.remove('hidden');
    }
    // What the last run wrote, byte for byte, for the browser test.
    window.lpplotLast = {output: byteString(output), error: byteString(error), status};
    document.body.dataset.runs = String(Number(document.body.dataset.runs || 0) + 1);
  }

  for (const name of kExamples) example.add(new Option(name, name));
  example.addEventListener('change', () => {
    data.value = new TextDecoder().decode(FS.readFile('/examples/' + example.value));
    run();
  });
  data.addEventListener('input', run);
  options.addEventListener('input', run);
  data.value = new TextDecoder().decode(FS.readFile('/examples/crossing.dat'));
  run();
}

createLpplot().then(start).catch((error) => {
  document.getElementById('errors').textContent = 'The page could not run lpplot: ' + error;
});
