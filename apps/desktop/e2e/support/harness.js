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
export const shellBinary = process.env.QUILLMERE_BINARY ?? path.join(sourceRoot, 'build/dev/apps/desktop/quillmere');
export const outputDir = process.env.QUILLMERE_E2E_OUT ?? path.join(sourceRoot, 'build/e2e');
export const fixturesDir = process.env.QUILLMERE_FIXTURES_DIR ?? '/work/shared/fixtures/pst';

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

// Xvfb names its display on the descriptor given to -displayfd once it accepts clients.
function startDisplay() {
  return new Promise((resolve, reject) => {
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'], {
      stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
    });
    let text = '';
    xvfb.once('error', reject);
    xvfb.once('exit', (code) => reject(new Error(`Xvfb ended early (${code})`)));
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve({ process: xvfb, display: `:${text.trim()}` });
    });
  });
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

async function waitForDriver(url) {
  for (let attempt = 0; attempt < 100; attempt += 1) {
    try {
      const response = await fetch(`${url}/status`);
      if (response.ok) return;
    } catch {
      // not listening yet
    }
    await sleep(100);
  }
  throw new Error('WebKitWebDriver did not start');
}

export async function startHarness() {
  if (!fs.existsSync(shellBinary)) throw new Error(`no shell at ${shellBinary}`);
  fs.mkdirSync(outputDir, { recursive: true });
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-e2e-'));
  writeHome(home);
  const display = await startDisplay();
  const env = { ...process.env, HOME: home, DISPLAY: display.display, GSETTINGS_BACKEND: 'memory', NO_AT_BRIDGE: '1' };
  for (const name of ['WAYLAND_DISPLAY', 'DBUS_SESSION_BUS_ADDRESS', 'XDG_DATA_HOME', 'XDG_CONFIG_HOME',
    'XDG_CACHE_HOME', 'XDG_RUNTIME_DIR', 'QUILLMERE_TRACE', 'QUILLMERE_TRACE_FILE', 'QUILLMERE_TRACE_STARTUP']) {
    delete env[name];
  }
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: ['ignore', 'ignore', 'inherit'] });
  const url = `http://127.0.0.1:${port}`;
  await waitForDriver(url);
  let launches = 0;

  return {
    home,
    display: display.display,
    env,
    /**
     * A new session: the shell started under automation, with `args` after the switch. `env`
     * adds variables for this launch alone, through a small wrapper script, since the driver
     * starts every browser with its own environment.
     */
    async launch(args = [], env = null) {
      let binary = shellBinary;
      if (env !== null) {
        const quote = (text) => `'${String(text).replaceAll("'", "'\\''")}'`;
        const settings = Object.entries(env).map(([name, value]) => `${name}=${quote(value)}`).join(' ');
        binary = path.join(home, `launch-${(launches += 1)}.sh`);
        fs.writeFileSync(binary, `#!/bin/sh\nexec env ${settings} ${quote(shellBinary)} "$@"\n`, { mode: 0o755 });
      }
      const capabilities = {
        browserName: 'Quillmere',
        'webkitgtk:browserOptions': { binary, args: ['--automation', ...args] },
      };
      return new Builder().usingServer(url).withCapabilities(capabilities).build();
    },
    /** The names of the top-level windows on the display, as the X server has them. */
    windowNames() {
      const tree = spawnSync('xwininfo', ['-display', display.display, '-root', '-tree'], { encoding: 'utf8' });
      return [...tree.stdout.matchAll(/^\s+0x[0-9a-f]+ "([^"]*)": \([^)]*\)\s+(\d+)x(\d+)/gm)].map((m) => ({
        name: m[1],
        width: Number(m[2]),
        height: Number(m[3]),
      }));
    },
    async stop() {
      driver.kill('SIGTERM');
      display.process.removeAllListeners('exit');
      display.process.kill('SIGTERM');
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

/** Waits until `check()` gives something truthy, or fails after `ms`. */
export async function eventually(check, ms = 10000, what = 'the condition') {
  const end = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}
