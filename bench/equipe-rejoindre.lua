-- A phone joining with the benchmark server's invitation (each join of it is answered 200).
wrk.method = "POST"
wrk.body = '{"code":"482913","device_label":"Banc"}'
wrk.headers["Content-Type"] = "application/json"
wrk.headers["Connection"] = "close"
