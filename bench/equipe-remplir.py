#!/usr/bin/env python3
"""Queues N changes on the team server through POST /api/wifi/mutate (4 clients at once, each
change with an identity of its own), then prints how many were accepted as one JSON line.
remplir PORT JETON N. Loopback only."""
import http.client
import json
import sys
import threading

HOTE = "127.0.0.1"
CLIENTS = 4


def remplir(port, jeton, n):
    acceptes = [0] * CLIENTS

    def client(k):
        for i in range(k, n, CLIENTS):
            corps = json.dumps({"type": "upsert", "table": "module1", "op_uuid": f"remplissage-{i}",
                                "record": {"id": f"fiche-{i % 5000}", "montant": i}})
            try:
                c = http.client.HTTPConnection(HOTE, port, timeout=30)
                c.request("POST", "/api/wifi/mutate", corps,
                          {"Authorization": f"Bearer {jeton}", "Content-Type": "application/json"})
                if c.getresponse().status == 200:
                    acceptes[k] += 1
                c.close()
            except OSError:
                pass

    fils = [threading.Thread(target=client, args=(k,)) for k in range(CLIENTS)]
    for f in fils:
        f.start()
    for f in fils:
        f.join()
    return {"demandes": n, "acceptes": sum(acceptes)}


if __name__ == "__main__":
    print(json.dumps(remplir(int(sys.argv[1]), sys.argv[2], int(sys.argv[3]))))
