// Cold start to the first command answered: the shell is started on a virtual display with the
// start-up trace on, and the time runs from the spawn to the trace line that the page's first
// app_info call writes. The baseline, measured in the same run, is the same binary refusing an
// unknown option: loading GTK, WebKit and the program with no window and no page.
//
//   node bench/startup.js [RUNS]
import { spawn } from 'node:child_process';
import { performance } from 'node:perf_hooks';
import { limitRun, startHarness, shellBinary } from '../support/harness.js';

const runs = Number(process.argv[2] ?? 5);
limitRun(60000 + runs * 70000, 'the start-up benchmark');
const harness = await startHarness();

function timed(args, env, until) {
  return new Promise((resolve, reject) => {
    const began = performance.now();
    const shell = spawn(shellBinary, args, { env, stdio: ['ignore', 'ignore', 'pipe'] });
    let text = '';
    let answered = null;
    const timer = setTimeout(() => shell.kill('SIGKILL'), 30000);
    shell.stderr.on('data', (chunk) => {
      text += chunk;
      if (answered === null && until && until.test(text)) {
        answered = performance.now() - began;
        shell.kill('SIGTERM');
      }
    });
    shell.once('error', reject);
    shell.once('exit', () => {
      clearTimeout(timer);
      const total = answered ?? (until ? null : performance.now() - began);
      if (total === null) reject(new Error(`no first answer: ${text}`));
      else resolve(total);
    });
  });
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const baseline = [];
const startup = [];
try {
  for (let i = 0; i < runs; i += 1) {
    baseline.push(await timed(['--no-such-option'], harness.env, null));
    startup.push(await timed([], { ...harness.env, QUILLMERE_TRACE_STARTUP: '1' }, /first command received/));
  }
} finally {
  await harness.stop();
}
console.log(`baseline (load and refuse an option): median ${median(baseline).toFixed(0)} ms over ${runs} runs`);
console.log(`cold start to first command answered: median ${median(startup).toFixed(0)} ms over ${runs} runs`);
