// SPDX-License-Identifier: GPL-3.0-or-later
// The remote page in headless Chromium: four rows, a chart that grows, a phone's width, and 401
// without the token.
// usage: node page_test.js CHROMIUM URL TOKEN OUT_DIR
'use strict';
const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');

const [shell, url, token, out] = process.argv.slice(2);

function check(ok, what) {
  if (!ok) throw new Error('failed: ' + what);
  console.log('ok: ' + what);
}

(async () => {
  const profile = fs.mkdtempSync(path.join(out, 'profile-'));
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--user-data-dir=' + profile];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: shell, headless: 'shell', args: args});
  try {
    const page = await browser.newPage();
    page.on('console', (m) => console.log('page: ' + m.text()));
    await page.setViewport({width: 1000, height: 800});

    const denied = await page.goto(url + '/', {waitUntil: 'load'});
    check(denied.status() === 401, '401 without the token');
    const api = await page.goto(url + '/api/v1/state', {waitUntil: 'load'});
    check(api.status() === 401, '401 for the JSON without the token');

    const ok = await page.goto(url + '/?token=' + token, {waitUntil: 'load'});
    check(ok.status() === 200, 'the page with the token');
    const headers = ok.headers();
    check(headers['content-security-policy'] === "default-src 'self'", 'its CSP');
    await page.waitForFunction(() => document.querySelectorAll('#state tbody tr').length === 4,
                               {timeout: 30000});
    check(true, 'four rows');
    const cells = await page.evaluate(() => Array.from(
        document.querySelectorAll('#state tbody tr:first-child td'), (td) => td.textContent));
    console.log('first row: ' + cells.join(' | '));
    check(cells[0] === '0000001A' && cells[1] === 'Термостат 1', 'address and description');

    const points = () => page.evaluate(() => Number(document.getElementById('chart').dataset.points || 0));
    await page.waitForFunction(() => Number(document.getElementById('chart').dataset.points || 0) > 0,
                               {timeout: 30000});
    const first = await points();
    const shot1 = path.join(out, 'page-1.png');
    await page.screenshot({path: shot1, fullPage: true});
    await page.waitForFunction((n) => Number(document.getElementById('chart').dataset.points) > n,
                               {timeout: 30000}, first);
    const second = await points();
    const shot2 = path.join(out, 'page-2.png');
    await page.screenshot({path: shot2, fullPage: true});
    check(second > first, `the chart grew from ${first} to ${second} points`);
    check(!fs.readFileSync(shot1).equals(fs.readFileSync(shot2)), 'the two screenshots differ');
    console.log('screenshots: ' + shot1 + ' ' + shot2);

    // A phone's width: nothing wider than the screen but the table's own scroll box.
    const phone = await browser.newPage();
    await phone.setViewport({width: 390, height: 844, isMobile: true, hasTouch: true});
    await phone.goto(url + '/?token=' + token, {waitUntil: 'load'});
    await phone.waitForFunction(
        () => Number(document.getElementById('chart').dataset.points || 0) > 0, {timeout: 30000});
    const wide = await phone.evaluate(() => document.documentElement.scrollWidth);
    await phone.screenshot({path: path.join(out, 'page-phone.png'), fullPage: true});
    check(wide <= 390, `fits a phone's width (${wide} px)`);
  } finally {
    await browser.close();
  }
})().catch((e) => {
  console.error(e.message || e);
  process.exit(1);
});
