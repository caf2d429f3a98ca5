// Debian's Chromium, started as every benchmark and end-to-end test starts it: headless, and with
// the background services off (this machine's network is closed to them).
import { chromium } from 'playwright-core';

export const ARGUMENTS_CHROMIUM = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

export function lancerChromium() {
  return chromium.launch({ executablePath: '/usr/bin/chromium', args: ARGUMENTS_CHROMIUM });
}
