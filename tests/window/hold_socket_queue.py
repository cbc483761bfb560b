#!/usr/bin/python3
"""hold_socket_queue.py VAULT: fills the queue of the program listening on VAULT/lumeno.sock with
connections it never takes (the program is stopped), prints "full N" once no more fit, and holds
them until it is ended. For the smoke checks: later starts then find the queue full, as they do
behind a hung program that many starts have asked."""
import os
import signal
import socket
import sys

# Through the vault folder: its full path may be longer than a socket address may be.
os.chdir(sys.argv[1])
held = []
while len(held) < 10000:
    connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    connection.setblocking(False)
    try:
        connection.connect("lumeno.sock")
    except BlockingIOError:
        connection.close()
        break
    held.append(connection)
print(f"full {len(held)}", flush=True)
while True:
    signal.pause()
