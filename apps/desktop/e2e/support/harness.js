// The end-to-end harness: a virtual display, WebKit's WebDriver and a private home folder with a
// stand-in opener, started and stopped by the tests themselves. Each session launches the shell
// under automation; the shell's window closes when the session ends.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { Builder } from 'selenium-webdriver';

const here = path.dirname(new URL(import.meta.url).pathname);
export const sourceRoot = path.resolve(here, '../../../..');
// The same files scripts/test uses and the README names: the release build's shell and the
// samples folder beside the checkout.
export const shellBinary = process.env.QUILLMERE_BINARY ?? path.join(sourceRoot, 'build/release/apps/desktop/quillmere');
export const outputDir = process.env.QUILLMERE_E2E_OUT ?? path.join(sourceRoot, 'build/e2e');
export const fixturesDir = process.env.QUILLMERE_FIXTURES_DIR ?? path.resolve(sourceRoot, '../shared/fixtures/pst');

// How long the harness waits for each of its own steps; a test's own waits are its own.
const displayStartMs = 15000;
const driverStartMs = 15000;
const sessionStartMs = 60000;
const processExitMs = 5000;

// Every process the harness starts, so that they are stopped however the run ends: a failed or
// timed-out test, an exception, or the test runner ending the process.
const started = new Set();
function track(child) {
  started.add(child);
  child.once('exit', () => started.delete(child));
  return child;
}
/** Kills `pid`; one that has gone in the meantime (it may exit at any moment) is no error. */
function killIfRunning(pid) {
  try {
    process.kill(pid, 'SIGKILL');
  } catch (error) {
    if (error.code !== 'ESRCH') throw error;
  }
}
function killEverything() {
  for (const child of started) child.kill('SIGKILL');
  for (const pid of shellPids) killIfRunning(pid);
}
const shellPids = new Set();
process.once('exit', killEverything);
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.once(signal, () => {
    killEverything();
    process.exit(128 + os.constants.signals[signal]);
  });
}

/** Resolves when `child` has exited, sending SIGKILL if it has not within `ms` of asking. */
async function stopProcess(child, ms = processExitMs) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise((resolve) => child.once('exit', resolve));
  child.kill('SIGTERM');
  const timer = setTimeout(() => child.kill('SIGKILL'), ms);
  await exited;
  clearTimeout(timer);
}

/** Rejects with `what` if `promise` has not settled within `ms`. */
export function withinTime(promise, ms, what) {
  let timer;
  const limit = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} took longer than ${ms} ms`)), ms);
  });
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// True once a client can connect to the display and read its root window.
function displayAnswers(display) {
  const probe = spawnSync('xwininfo', ['-display', display, '-root'], { stdio: 'ignore', timeout: 2000 });
  return probe.status === 0;
}

// A display of this harness alone. Xvfb picks a free number and names it on -displayfd once it
// listens; the harness then waits until a client really gets in. -noreset: by default the server
// resets whenever its last client leaves, which happens each time a test's shell exits, and a
// shell that connects during that reset is refused ("cannot open a display").
async function startDisplay() {
  const xvfb = track(spawn('Xvfb', ['-displayfd', '3', '-noreset', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  }));
  let errors = '';
  xvfb.stdio[2].on('data', (chunk) => {
    errors += chunk;
  });
  const named = new Promise((resolve, reject) => {
    let text = '';
    xvfb.once('error', reject);
    xvfb.once('exit', (code) => reject(new Error(`Xvfb ended early (${code}): ${errors}`)));
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(`:${text.trim()}`);
    });
  });
  try {
    const display = await withinTime(named, displayStartMs, 'starting Xvfb');
    const end = Date.now() + displayStartMs;
    while (!displayAnswers(display)) {
      if (Date.now() > end) throw new Error(`display ${display} accepts no client: ${errors}`);
      await sleep(50);
    }
    xvfb.removeAllListeners('exit');
    return { process: xvfb, display };
  } catch (error) {
    await stopProcess(xvfb);
    throw error;
  }
}

// A desktop entry that records the location it is asked to open, as the default handler of web
// links and folders, so that nothing real starts.
function writeHome(home) {
  const applications = path.join(home, '.local/share/applications');
  fs.mkdirSync(applications, { recursive: true });
  fs.mkdirSync(path.join(home, '.config'), { recursive: true });
  const recorder = path.join(home, 'record-open');
  fs.writeFileSync(recorder, '#!/bin/sh\nprintf \'%s\\n\' "$1" >> "$HOME/opened.txt"\n', { mode: 0o755 });
  fs.writeFileSync(
    path.join(applications, 'e2e-opener.desktop'),
    `[Desktop Entry]\nType=Application\nName=Recorder\nExec=${recorder} %u\n` +
      'MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;inode/directory;\n',
  );
  const kinds = ['x-scheme-handler/http', 'x-scheme-handler/https', 'x-scheme-handler/mailto', 'inode/directory'];
  fs.writeFileSync(
    path.join(home, '.config/mimeapps.list'),
    `[Default Applications]\n${kinds.map((kind) => `${kind}=e2e-opener.desktop`).join('\n')}\n`,
  );
}

async function startDriver(env) {
  const port = await freePort();
  const driver = track(spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: ['ignore', 'ignore', 'inherit'] }));
  const url = `http://127.0.0.1:${port}`;
  const end = Date.now() + driverStartMs;
  for (;;) {
    if (driver.exitCode !== null || driver.signalCode !== null) throw new Error('WebKitWebDriver exited at start');
    try {
      const response = await fetch(`${url}/status`, { signal: AbortSignal.timeout(1000) });
      if (response.ok) return { process: driver, url };
    } catch {
      // not listening yet
    }
    if (Date.now() > end) {
      await stopProcess(driver);
      throw new Error(`WebKitWebDriver did not answer within ${driverStartMs} ms`);
    }
    await sleep(100);
  }
}

// A process that has exited but not been reaped still answers kill(0): read its state too.
function processAlive(pid) {
  try {
    process.kill(pid, 0);
  } catch {
    return false;
  }
  try {
    return !/^\d+ \(.*\) Z/.test(fs.readFileSync(`/proc/${pid}/stat`, 'utf8'));
  } catch {
    return false;
  }
}

function readText(file) {
  try {
    return fs.readFileSync(file, 'utf8');
  } catch {
    return '';
  }
}

export async function startHarness() {
  if (!fs.existsSync(shellBinary)) throw new Error(`no shell at ${shellBinary}`);
  fs.mkdirSync(outputDir, { recursive: true });
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-e2e-'));
  writeHome(home);
  let display;
  let driver;
  try {
    display = await startDisplay();
  } catch (error) {
    fs.rmSync(home, { recursive: true, force: true });
    throw error;
  }
  const env = { ...process.env, HOME: home, DISPLAY: display.display, GSETTINGS_BACKEND: 'memory', NO_AT_BRIDGE: '1' };
  for (const name of ['WAYLAND_DISPLAY', 'DBUS_SESSION_BUS_ADDRESS', 'XDG_DATA_HOME', 'XDG_CONFIG_HOME',
    'XDG_CACHE_HOME', 'XDG_RUNTIME_DIR', 'QUILLMERE_TRACE', 'QUILLMERE_TRACE_FILE', 'QUILLMERE_TRACE_STARTUP']) {
    delete env[name];
  }
  try {
    driver = await startDriver(env);
  } catch (error) {
    await stopProcess(display.process);
    fs.rmSync(home, { recursive: true, force: true });
    throw error;
  }
  let launches = 0;
  const quote = (text) => `'${String(text).replaceAll("'", "'\\''")}'`;

  // Waits for the session, or fails as soon as the shell has exited without one (with what it
  // wrote on standard error), or when no session came in time.
  async function sessionOrFailure(building, pidFile, errFile) {
    let settled = false;
    const watch = (async () => {
      const end = Date.now() + sessionStartMs;
      while (!settled) {
        const pid = Number(readText(pidFile).trim());
        if (pid > 0 && !processAlive(pid)) {
          await sleep(200); // the last lines of standard error
          throw new Error(`the shell exited before its session started; its standard error:\n${readText(errFile)}`);
        }
        if (Date.now() > end) {
          throw new Error(`no WebDriver session within ${sessionStartMs} ms; the shell's standard error:\n` +
            readText(errFile));
        }
        await sleep(100);
      }
      return null;
    })();
    try {
      return await Promise.race([building, watch]);
    } catch (error) {
      // A request the driver still holds would keep the next launch waiting: start a new driver.
      building.then((session) => session.quit(), () => {}).catch(() => {});
      const pid = Number(readText(pidFile).trim());
      if (pid > 0 && processAlive(pid)) killIfRunning(pid);
      await stopProcess(driver.process);
      driver = await startDriver(env);
      if (!String(error.message).includes('standard error')) {
        error.message += `\nthe shell's standard error:\n${readText(errFile)}`;
      }
      throw error;
    } finally {
      settled = true;
    }
  }

  return {
    home,
    display: display.display,
    env,
    /**
     * A new session: the shell started under automation, with `args` after the switch. `env`
     * adds variables for this launch alone. The shell starts through a small wrapper script,
     * since the driver starts every browser with its own environment; the wrapper records the
     * shell's process id and keeps its standard error, for the failure text and for stopping it.
     */
    async launch(args = [], env = null) {
      launches += 1;
      const pidFile = path.join(home, `launch-${launches}.pid`);
      const errFile = path.join(home, `launch-${launches}.stderr`);
      const settings = Object.entries(env ?? {}).map(([name, value]) => `${name}=${quote(value)}`).join(' ');
      const binary = path.join(home, `launch-${launches}.sh`);
      fs.writeFileSync(binary, `#!/bin/sh\necho $$ > ${quote(pidFile)}\nexec 2>>${quote(errFile)}\n` +
        `exec env ${settings} ${quote(shellBinary)} "$@"\n`, { mode: 0o755 });
      const capabilities = {
        browserName: 'Quillmere',
        'webkitgtk:browserOptions': { binary, args: ['--automation', ...args] },
      };
      const building = new Builder().usingServer(driver.url).withCapabilities(capabilities).build();
      const session = await sessionOrFailure(building, pidFile, errFile);
      const pid = Number(readText(pidFile).trim());
      if (pid > 0) shellPids.add(pid);
      return session;
    },
    /** What the latest launch's shell (and WebKit's processes under it) wrote on standard error. */
    lastStandardError() {
      return launches > 0 ? readText(path.join(home, `launch-${launches}.stderr`)) : '';
    },
    /** The names of the top-level windows on the display, as the X server has them. */
    windowNames() {
      const tree = spawnSync('xwininfo', ['-display', display.display, '-root', '-tree'], { encoding: 'utf8', timeout: 5000 });
      return [...tree.stdout.matchAll(/^\s+0x[0-9a-f]+ "([^"]*)": \([^)]*\)\s+(\d+)x(\d+)/gm)].map((m) => ({
        name: m[1],
        width: Number(m[2]),
        height: Number(m[3]),
      }));
    },
    /** Stops the driver, any shell still running and the display, and waits until they are gone. */
    async stop() {
      for (const pid of shellPids) {
        if (processAlive(pid)) killIfRunning(pid);
        shellPids.delete(pid);
      }
      await stopProcess(driver.process);
      await stopProcess(display.process);
      fs.rmSync(home, { recursive: true, force: true });
    },
  };
}

/** Calls a command through the page's bridge: {ok, value} or {ok: false, error}. */
export async function invoke(session, command, args = {}) {
  return session.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     window.quillmere.invoke(arguments[0], arguments[1]).then(
       (value) => done({ ok: true, value }), (error) => done({ ok: false, error }));`,
    command,
    args,
  );
}

/**
 * The locations the stand-in opener has recorded under `home`, each once its line is whole: the
 * recorder's shell creates the file before it writes, so a read can meet an empty or half-written
 * last line.
 */
export function openedLocations(home) {
  const file = path.join(home, 'opened.txt');
  if (!fs.existsSync(file)) return [];
  const lines = fs.readFileSync(file, 'utf8').split('\n');
  return lines.slice(0, -1).filter(Boolean);
}

/**
 * True for WebKit's driver's answer when it could not read a reply back from a busy page
 * ("Could not parse element info", "... script result"); asking again usually gets one.
 */
export function isUnreadAnswer(error) {
  return /^Could not parse /.test(String(error?.message));
}

/**
 * Waits until `check()` gives something truthy and not an empty list (a list of what has come so
 * far is not there yet while it is empty), or fails after `ms`. WebKit's driver now and then
 * cannot read an answer back from a busy page ("Could not parse element info", "... script
 * result"): such a poll counts as not yet, and the next one asks again.
 */
export async function eventually(check, ms = 10000, what = 'the condition') {
  const end = Date.now() + ms;
  let unread = null;
  for (;;) {
    let value = null;
    try {
      value = await check();
    } catch (error) {
      if (!isUnreadAnswer(error)) throw error;
      unread = error;
    }
    if (value && !(Array.isArray(value) && value.length === 0)) return value;
    if (Date.now() > end) {
      throw new Error(`timed out waiting for ${what}` + (unread ? ` (the driver last said: ${unread.message})` : ''));
    }
    await sleep(100);
  }
}

/**
 * Ends a script that runs outside the test runner (the benchmarks) with a failure once `ms` have
 * passed, stopping everything the harness started.
 */
export function limitRun(ms, what) {
  setTimeout(() => {
    console.error(`${what} did not finish within ${ms} ms`);
    process.exit(1);
  }, ms).unref();
}
