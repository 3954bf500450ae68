// The playground page in a real browser: headless Chromium opens the page
// from its file, types each example's data and a set of option lines into
// it, and every time the page's screen page or table (<pre id="page">), its
// error area and its exit status must be what the native program gives for
// the same data file and options. The page shows the program's text with
// LF line ends (each CR LF shown as LF), so those are compared with the
// native bytes after that one change; the bytes the page's run wrote are
// compared unchanged too. A screenshot of the page is saved at the end.
//
// Usage: node playground_browser_test.js PAGE NATIVE_LPPLOT EXAMPLES_DIR SCREENSHOT
// Chromium is driven through its DevTools protocol on a pipe, so nothing
// beyond node is needed. CHROMIUM names the browser (default: chromium).
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const [pagePath, nativeProgram, examplesDir, screenshotPath] = process.argv.slice(2);
if (!screenshotPath) {
  console.error('usage: node playground_browser_test.js PAGE NATIVE_LPPLOT EXAMPLES_DIR SCREENSHOT');
  process.exit(2);
}

// The option lines typed for every example, and the extra data typed with
// some of them: an option error, a fatal read error, -n, -s, a family, the
// file page, the table reading (a CSV with a header, a failing row with and
// without --skip-invalid, a name no column has), the legend (of a family, of
// a header's columns) and LF line ends, shown and written as they are.
const kOptionLines = ['-y 2 3', '-n', '-s', '-x 0 -y 1 -n', '-y 0', '-q', '--no-header -y 2 3',
                      '-y 2 3 --legend', '-n --lf', '-s -y 2 3 --legend --lf'];
const kWave = 't,sin,cos\n0,0,1\n0.5,0.479426,0.877583\n1,0.841471,0.540302\n';
const kExtraRuns = [
  {name: 'family', data: 'family.dat', options: '-c 2 -y 3'},
  {name: 'family table', data: 'family.dat', options: '-c 2 -y 3 -n'},
  {name: 'family legend', data: 'family.dat', options: '-c 2 -y 3 --legend'},
  {name: 'fatal read error', text: '1 2\n3 x\n', options: '-y 2'},
  {name: 'short row', text: '1 2 3\n4 5\n', options: '-y 3'},
  {name: 'CSV with a header', text: kWave, options: '--csv -x t -y sin cos'},
  {name: 'CSV table', text: kWave, options: '--csv -x t -y sin cos -n'},
  {name: 'CSV legend', text: kWave, options: '--csv -x t -y sin cos --legend'},
  {name: 'CSV table, legend, LF', text: kWave, options: '--csv -x t -y sin cos -n --legend --lf'},
  {name: 'CSV unknown name', text: kWave, options: '--csv -x t -y tan'},
  {name: 'failing row', text: 't;v\n1;2,5\n2;abc\n3;4\n', options: '--sep=; -x t -y v -n'},
  {name: 'skipped row', text: 't;v\n1;2,5\n2;abc\n3;4\n', options: '--sep=; -x t -y v -n --skip-invalid'},
  {name: 'file page', data: 'sine.dat', options: '-y 2 3 -o page.txt'},
  {name: 'file page, legend, LF', data: 'sine.dat', options: '-y 2 3 -o page.txt --legend --lf'},
];

// --- the browser and its protocol -------------------------------------------

function startBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'lpplot-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update',
                '--disable-sync', '--disable-breakpad', '--remote-debugging-pipe', `--user-data-dir=${profile}`,
                '--window-size=1100,1400', 'about:blank'];
  if (process.getuid?.() === 0) args.unshift('--no-sandbox');  // Chromium refuses root otherwise
  const browser = childProcess.spawn(process.env.CHROMIUM || 'chromium', args,
                                     {stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe']});
  browser.on('error', (error) => {
    console.error(`cannot start the browser: ${error.message}`);
    process.exit(1);
  });
  let nextId = 1;
  const waiting = new Map();
  let buffered = '';
  browser.stdio[4].on('data', (chunk) => {
    buffered += chunk.toString('utf8');
    let end;
    while ((end = buffered.indexOf('\0')) >= 0) {
      const message = JSON.parse(buffered.slice(0, end));
      buffered = buffered.slice(end + 1);
      const reply = waiting.get(message.id);
      if (reply === undefined) continue;
      waiting.delete(message.id);
      if (message.error) reply.reject(new Error(JSON.stringify(message.error)));
      else reply.resolve(message.result);
    }
  });
  const send = (method, params = {}, sessionId = undefined) => new Promise((resolve, reject) => {
    const id = nextId++;
    waiting.set(id, {resolve, reject});
    browser.stdio[3].write(JSON.stringify({id, method, params, sessionId}) + '\0');
  });
  // The profile goes once the browser has ended, so nothing writes to it.
  const exited = new Promise((resolve) => browser.on('exit', resolve));
  const close = async () => {
    // Asked to close, the browser ends its helper processes too; a browser
    // that does not answer is killed.
    const killer = setTimeout(() => browser.kill(), 5000);
    send('Browser.close').catch(() => browser.kill());
    await exited;
    clearTimeout(killer);
    fs.rmSync(profile, {recursive: true, force: true, maxRetries: 20, retryDelay: 100});
  };
  return {send, close};
}

async function openPage(browser, url) {
  const {targetId} = await browser.send('Target.createTarget', {url: 'about:blank'});
  const {sessionId} = await browser.send('Target.attachToTarget', {targetId, flatten: true});
  const send = (method, params) => browser.send(method, params, sessionId);
  await send('Page.enable');
  await send('Page.navigate', {url});
  const evaluate = async (expression) => {
    const {result, exceptionDetails} = await send('Runtime.evaluate',
                                                  {expression, returnByValue: true, awaitPromise: true});
    if (exceptionDetails) throw new Error(`in the page: ${JSON.stringify(exceptionDetails)}`);
    return result.value;
  };
  return {send, evaluate};
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function runs(page) {
  return Number(await page.evaluate('document.body.dataset.runs || 0'));
}

// Waits until the page has run the program more often than `before`.
async function afterRun(page, before) {
  for (let i = 0; i < 400; ++i) {
    if (await runs(page) > before) return;
    await sleep(25);
  }
  const state = await page.evaluate(`({href: location.href, module: typeof createLpplot,
                                       errors: document.getElementById('errors').textContent})`);
  throw new Error(`the page did not run the program: ${JSON.stringify(state)}`);
}

// Replaces the text of the field `id` as typing does: the field is focused,
// its text selected and the new text inserted, which fires its input event.
// An empty text is a deletion of the selection.
async function type(page, id, text) {
  const before = await runs(page);
  await page.evaluate(`(() => { const e = document.getElementById(${JSON.stringify(id)});
                                e.focus(); e.select(); })()`);
  if (text === '') await page.send('Input.dispatchKeyEvent', {type: 'keyDown', key: 'Delete', code: 'Delete', windowsVirtualKeyCode: 46});
  else await page.send('Input.insertText', {text});
  await afterRun(page, before);
}

// --- the native program -----------------------------------------------------

function runNative(dataText, options) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'lpplot-native-'));
  fs.writeFileSync(path.join(folder, 'data.dat'), dataText);
  const words = [...options.matchAll(/"([^"]*)"?|(\S+)/g)].map((m) => m[1] ?? m[2]);
  // The page has no environment: the native run gets no hints' setting.
  const env = {...process.env};
  delete env.LPPLOT_HINTS;
  const run = childProcess.spawnSync(path.resolve(nativeProgram), ['data.dat', ...words],
                                     {cwd: folder, input: '', env});
  fs.rmSync(folder, {recursive: true, force: true});
  return {output: run.stdout, error: run.stderr, status: run.status};
}

const shown = (bytes) => bytes.toString('utf8').replace(/\r\n/g, '\n');

// --- the test ----------------------------------------------------------------

async function main() {
  const browser = startBrowser();
  let failures = 0;
  let checked = 0;
  try {
    const page = await openPage(browser, 'file://' + path.resolve(pagePath));
    await afterRun(page, 0);  // the page runs once when it opens
    const initial = await page.evaluate('document.getElementById("options").value');
    if (initial !== '-y 2 3') throw new Error(`the options start as "${initial}"`);

    const check = async (name, dataText, options) => {
      const want = runNative(dataText, options);
      const got = await page.evaluate(`({
          page: document.getElementById('page').textContent,
          errors: document.getElementById('errors').textContent,
          status: document.getElementById('status').textContent,
          last: window.lpplotLast })`);
      const problems = [];
      if (got.page !== shown(want.output)) problems.push('the page (<pre id="page">)');
      if (got.errors !== shown(want.error)) problems.push('the error area');
      if (got.status !== String(want.status)) problems.push(`the status (${got.status}, not ${want.status})`);
      if (!Buffer.from(got.last.output, 'latin1').equals(want.output)) problems.push('the bytes of standard output');
      if (!Buffer.from(got.last.error, 'latin1').equals(want.error)) problems.push('the bytes of standard error');
      ++checked;
      if (problems.length > 0) {
        ++failures;
        console.log(`FAIL ${name} (${JSON.stringify(options)}): ${problems.join(', ')} differ`);
        console.log(`--- page\n${got.page}${got.errors}\n--- native\n${shown(want.output)}${shown(want.error)}`);
      }
    };

    for (const example of fs.readdirSync(examplesDir).filter((f) => f.endsWith('.dat')).sort()) {
      const text = fs.readFileSync(path.join(examplesDir, example), 'utf8');
      await type(page, 'data', text);
      for (const options of kOptionLines) {
        await type(page, 'options', options);
        await check(example, text, options);
      }
    }
    for (const extra of kExtraRuns) {
      const text = extra.text ?? fs.readFileSync(path.join(examplesDir, extra.data), 'utf8');
      await type(page, 'data', text);
      await type(page, 'options', extra.options);
      await check(extra.name, text, extra.options);
    }
    // The file page is offered as a download of the file the run made.
    const offered = await page.evaluate('document.getElementById("download").download');
    if (offered !== 'page.txt') {
      ++failures;
      console.log(`FAIL the file page is offered as "${offered}", not page.txt`);
    }
    await type(page, 'data', fs.readFileSync(path.join(examplesDir, 'crossing.dat'), 'utf8'));
    await type(page, 'options', '-y 2 3');
    const {data} = await page.send('Page.captureScreenshot', {format: 'png'});
    fs.writeFileSync(screenshotPath, Buffer.from(data, 'base64'));
  } finally {
    await browser.close();
  }
  console.log(`playground in the browser: ${checked} runs compared with the native program, ${failures} differ`);
  process.exit(failures === 0 ? 0 : 1);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
