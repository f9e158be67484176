// The reference engine's side of the driver benchmark: the plan that tavno_bench wrote, step for
// step as driver_workload.cpp performs it, on the same browser executable with the same
// arguments, timed the same way. Prints its figures as one JSON line.
//
//   node reference_driver.mjs PLAN LAUNCH_COMMAND [launch]
//
// With "launch", only the launch of a run, for more samples of it.

import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

const plan = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const command = JSON.parse(readFileSync(process.argv[3], 'utf8'));
const msSince = (start) => performance.now() - start;
const expect = (holds, what) => {
  if (!holds) throw new Error(`unexpected result: ${what}`);
};
const ownPeakKib = () =>
  Number(/VmHWM:\s+(\d+)/.exec(readFileSync('/proc/self/status', 'utf8'))[1]);

// Our launch's arguments as they stand, only with a profile folder of its own.
const profile = mkdtempSync(join(tmpdir(), 'tavno-bench-reference-'));
const args = command.args.map((arg) =>
  arg.startsWith('--user-data-dir=') ? `--user-data-dir=${profile}` : arg);
const figures = {};

const launchStart = performance.now();
const browser = await chromium.launch({
  executablePath: command.executable,
  ignoreDefaultArgs: true,
  args,
  headless: true,
});
// No viewport emulation: our driver leaves the window size alone as well.
const context = await browser.newContext({ storageState: plan.storage_state, viewport: null });
const page = await context.newPage();
await page.goto(plan.form_url);
figures.launch_ms = msSince(launchStart);
const finish = async () => {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
  console.log(JSON.stringify(figures));
};
if (process.argv[4] === 'launch') {
  await finish();
  process.exit(0);
}

let alerts = 0;
page.on('dialog', (dialog) => {
  alerts += 1;
  dialog.accept();
});

const sequenceStart = performance.now();
let blockStart = performance.now();
for (const fill of plan.fills) await page.locator(fill.selector).fill(fill.text);
for (const select of plan.selects) {
  await page.locator(select.selector).selectOption({ label: select.label });
}
for (const name of plan.buttons) await page.getByRole('button', { name }).click();
for (const name of plan.alert_buttons) await page.getByRole('button', { name }).click();
figures.form_ms = msSince(blockStart);

blockStart = performance.now();
await page.goto(plan.list_url);
figures.list_load_ms = msSince(blockStart);
blockStart = performance.now();
const matches = page.locator('dl').filter({ hasText: new RegExp(plan.serial_pattern) });
const count = await matches.count();
let texts = '';
for (let i = 0; i < count; ++i) texts += await matches.nth(i).innerText();
const startWork =
  await page.locator('dl').nth(-1).getByRole('link', { name: 'Start Work' }).count();
figures.list_ms = msSince(blockStart);

blockStart = performance.now();
let sum = 0;
for (let i = 0; i < plan.evaluates; ++i) sum += await page.evaluate((n) => n + 1, i);
figures.evaluate_ms = msSince(blockStart);
figures.sequence_ms = msSince(sequenceStart);
figures.peak_kib = ownPeakKib();

expect(alerts === plan.alert_buttons.length, 'alerts accepted');
expect(count === plan.expected_matches, 'matching cards');
expect(texts.includes('Start Work'), 'card texts');
expect(startWork === 1, 'the last card\'s Start Work');
expect(sum === (plan.evaluates * (plan.evaluates + 1)) / 2, 'evaluate results');
await finish();
