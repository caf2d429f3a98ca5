-- One JSON object of figures for a wrk run (latencies in microseconds).
done = function(summary, latency, requests)
  local erreurs = summary.errors.connect + summary.errors.read + summary.errors.write
    + summary.errors.status + summary.errors.timeout
  io.write(string.format('{"rps":%.1f,"p50_us":%d,"p99_us":%d,"requetes":%d,"erreurs":%d}\n',
    summary.requests / (summary.duration / 1e6), latency:percentile(50), latency:percentile(99),
    summary.requests, erreurs))
end
