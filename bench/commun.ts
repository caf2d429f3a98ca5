// Shared helpers for benchmarks that run in Chromium.
export const CHROMIUM = "/usr/bin/chromium";
