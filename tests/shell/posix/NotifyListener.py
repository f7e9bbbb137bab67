"""A service manager's notification socket for the tests: binds a datagram
socket at the given path and prints each message it receives as one line,
"<seconds since start> <message>", the message's lines joined by ",". Ends
after the given number of seconds (or when killed)."""
import os, select, socket, sys, time

path, limit = sys.argv[1], float(sys.argv[2])
listener = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
listener.bind(path)
os.chmod(path, 0o777)  # the server may run as another user
print("listening", flush=True)
start = time.monotonic()
while time.monotonic() - start < limit:
    ready, _, _ = select.select([listener], [], [], 0.5)
    if ready:
        message = listener.recv(4096).decode("utf-8", "replace")
        print("%.3f %s" % (time.monotonic() - start, message.strip().replace("\n", ",")), flush=True)
