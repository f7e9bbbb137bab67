"""The headless program while its log cannot keep up and reloads come in.

  BusyLog.py PROGRAM

1. Its standard output is a pipe that nobody reads while 3,000 jobs are
   posted: the jobs are all answered, a SIGHUP reloads the settings without
   waiting for the log, and once the pipe drains the log says how many lines
   it left out, the next job is served, and SIGTERM ends the program within
   5 s.
2. The same pipe is never drained: SIGTERM still ends the program at once.
3. Five SIGHUPs a second apart while eight clients post jobs: it keeps
   serving, and SIGTERM ends it.

Everything stays in a scratch folder and on loopback; every wait has a limit.
"""

import concurrent.futures
import http.client
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

PROGRAM = sys.argv[1]
PRINTER = "Pavix Virtual Printer"
JOB = b"[[10]]"
SUCCESS = "\"RetCode\":0"

failures = 0


def check(what, ok, detail=""):
    global failures
    print(("ok   " if ok else "FAIL ") + what + ("" if ok or not detail else f"  ({detail})"), flush=True)
    if not ok:
        failures += 1
    return ok


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def post_job(port, timeout=10):
    """The reply's body, or the error that came instead."""
    try:
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
        connection.request("POST", "/", body=JOB, headers={"Content-Type": "application/json"})
        reply = connection.getresponse().read().decode("utf-8", "replace")
        connection.close()
        return reply
    except OSError as error:
        return f"error: {error!r}"


def post_jobs(port, count, clients, deadline):
    """Posts `count` jobs from `clients` threads; the replies that said success."""
    global other_answers
    served = 0
    pool = concurrent.futures.ThreadPoolExecutor(clients)
    try:
        futures = [pool.submit(post_job, port) for _ in range(count)]
        for future in futures:
            try:
                answer = future.result(timeout=max(0, deadline - time.monotonic()))
                if SUCCESS in answer:
                    served += 1
                else:
                    other_answers.add(answer[:200])
            except concurrent.futures.TimeoutError:
                break
    finally:
        # A server that hangs must not hold the test for every job's time-out.
        pool.shutdown(wait=False, cancel_futures=True)
    return served


# What came instead of success, for a failure's detail.
other_answers = set()


def wait_until(condition, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


class Drain:
    """Reads the program's standard output, from when started, into `text`."""

    def __init__(self, stream):
        self.stream = stream
        self.chunks = []
        self.lock = threading.Lock()
        self.thread = None

    def start(self):
        self.thread = threading.Thread(target=self._read)
        self.thread.start()

    def _read(self):
        for chunk in iter(lambda: os.read(self.stream.fileno(), 65536), b""):
            with self.lock:
                self.chunks.append(chunk)

    def text(self):
        with self.lock:
            return b"".join(self.chunks).decode("utf-8", "replace")

    def join(self):
        if self.thread is not None:
            self.thread.join(10)


def ended_within(server, seconds):
    try:
        return server.wait(timeout=seconds) == 0
    except subprocess.TimeoutExpired:
        return False


def write_settings(env, port):
    subprocess.run([PROGRAM, "settings", "PrinterType=2", "LocalAddr=127.0.0.1", f"LocalPort={port}",
                    f"PrinterName={PRINTER}"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   check=True, timeout=30)


def kill(server):
    """Ends a server that a failed check left running."""
    if server.poll() is None:
        server.kill()
        server.wait(10)


def check_ends_on_sigterm(server, seconds, situation=""):
    started = time.monotonic()
    server.send_signal(signal.SIGTERM)
    ended = ended_within(server, seconds)
    check(f"SIGTERM ends it within {seconds} s, with status 0{situation} ({time.monotonic() - started:.2f} s)", ended)


def start_server(scratch, port):
    """The server and the environment that its commands need."""
    env = dict(os.environ)
    env.update(PAVIX_SETTINGS_FILE=f"{scratch}/settings.reg", PAVIX_AUTOSTART_DIR=f"{scratch}/autostart",
               PAVIX_VIRTUAL_PRINTER_DIR=f"{scratch}/printer", XDG_RUNTIME_DIR=scratch, PAVIX_CODEPAGE="UTF-8",
               LC_ALL="C.UTF-8", PATH="/usr/bin:/bin")
    os.makedirs(env["PAVIX_VIRTUAL_PRINTER_DIR"], exist_ok=True)
    write_settings(env, port)
    server = subprocess.Popen([PROGRAM, "--service"], env=env, stdout=subprocess.PIPE,
                              stderr=open(f"{scratch}/messages.out", "wb"))
    return server, env


probes_served = 0


def serves(port):
    """Whether a job posted to `port` is printed; counted, as it adds a document."""
    global probes_served
    served = SUCCESS in post_job(port, timeout=2)
    probes_served += served
    return served


# Far more log than the pipe and the log's own queue hold together.
JOBS_PAST_THE_LOG = 3000


def stuck_pipe(scratch):
    global probes_served
    probes_served = 0
    port = free_port()
    server, env = start_server(scratch, port)
    drain = Drain(server.stdout)
    try:
        if not check("the server comes up", wait_until(lambda: serves(port), 10)):
            return
        # Nobody reads the pipe: the jobs must be answered all the same.
        started = time.monotonic()
        served = post_jobs(port, JOBS_PAST_THE_LOG // 2, 8, started + 60)
        # A reload while the log stands still: the settings command names a
        # new port and sends the running server its SIGHUP; the new port
        # serves only once the reload has run.
        new_port = free_port()
        write_settings(env, new_port)
        check("a SIGHUP while the log's pipe is unread: the reload runs (the new port serves)",
              wait_until(lambda: serves(new_port), 10))
        served += post_jobs(new_port, JOBS_PAST_THE_LOG // 2, 8, time.monotonic() + 60)
        took = time.monotonic() - started
        check(f"{JOBS_PAST_THE_LOG} jobs, the log's pipe unread: all answered with success ({served} in {took:.1f} s)",
              served == JOBS_PAST_THE_LOG, str(other_answers))
        drain.start()
        log = lambda: drain.text()
        left_out = "日志输出受阻，此处未能显示的日志行数："
        check("the pipe drained: the log says how many lines it left out, without waiting for another line",
              wait_until(lambda: left_out in log(), 10), log()[-300:])
        check("  ... and the relay serves the next job, whose line comes after the count",
              serves(new_port) and wait_until(lambda: log().rfind("收到打印指令") > log().find(left_out), 10))
        documents = len(os.listdir(f"{scratch}/printer"))
        check(f"  ... every job was printed ({documents} documents)", documents == JOBS_PAST_THE_LOG + probes_served)
        check_ends_on_sigterm(server, 5)
    finally:
        kill(server)
        drain.join()


def never_drained(scratch):
    port = free_port()
    server, _ = start_server(scratch, port)
    try:
        if not check("the server comes up", wait_until(lambda: serves(port), 10)):
            return
        served = post_jobs(port, JOBS_PAST_THE_LOG, 8, time.monotonic() + 60)
        check(f"{JOBS_PAST_THE_LOG} jobs, the log's pipe never read: all answered ({served})",
              served == JOBS_PAST_THE_LOG)
        check_ends_on_sigterm(server, 3, ", the pipe still full")
    finally:
        kill(server)
        server.stdout.close()


def reloads_while_busy(scratch):
    port = free_port()
    server, _ = start_server(scratch, port)
    drain = Drain(server.stdout)
    drain.start()
    try:
        if not check("the server comes up", wait_until(lambda: serves(port), 10)):
            return
        stop = threading.Event()
        answers = []

        def client():
            while not stop.is_set():
                answers.append(post_job(port, timeout=10))

        clients = [threading.Thread(target=client) for _ in range(8)]
        for thread in clients:
            thread.start()
        for _ in range(5):
            time.sleep(1)
            server.send_signal(signal.SIGHUP)
        time.sleep(1)
        stop.set()
        for thread in clients:
            thread.join(15)
        # A job that met a reload's stop may be refused; the others print.
        served = sum(SUCCESS in answer for answer in answers)
        check(f"eight clients through five SIGHUPs: jobs kept being served ({served} of {len(answers)})",
              served > len(answers) // 2, str(set(a for a in answers if SUCCESS not in a))[:300])
        check("  ... and it serves afterwards", wait_until(lambda: serves(port), 10))
        stops, starts = drain.text().count("服务已停止"), drain.text().count("服务成功启动")
        # Requests that meet one still waiting are merged into it.
        check(f"  ... each reload stopped and started the service once ({stops} stops, {starts} starts)",
              1 <= stops <= 5 and starts == stops + 1)
        check_ends_on_sigterm(server, 5)
    finally:
        kill(server)
        drain.join()


def main():
    for scenario in (stuck_pipe, never_drained, reloads_while_busy):
        scratch = tempfile.mkdtemp()
        try:
            print(f"-- {scenario.__name__}", flush=True)
            scenario(scratch)
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
    print("passed" if failures == 0 else f"{failures} failed", flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
