"""Signals on POSIX: an interruption that comes while a staged file is being
made still removes it; only the main thread takes the interruption signals,
so that holding them off there holds them off for the whole run; and a
reader that closes its end of a pipe gives a write failure, never death by
SIGPIPE.

The moments that matter are held open with strace: a system call of the real
binary is made to last seconds, and the signal is sent meanwhile."""

import glob
import os
import re
import shutil
import signal
import subprocess
import threading
import time
import unittest

from harness import Reply, binary_command, running_under_emulator
from parser_support import PARSER, invoice
from test_output_safety import (ERACUN, ERACUN_CREDENTIALS, JSON_TYPE, OLD, UPDATES, VELMORA,
                                OutputCase, inbox_answer)

POSIX = os.name == "posix" and not running_under_emulator()
INTERRUPTIONS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)
HELD_UP = "3000000"  # microseconds a delayed system call lasts


class TracedCase(OutputCase):
    def traced_command(self, *options, log=None):
        self.log = log or self.path("strace.log")
        return ["strace", "-f", "-qq", *options, "-o", self.log] + binary_command()

    def traced_env(self, **overrides):
        env = self.env(**overrides)
        # LeakSanitizer's check at exit stops the process with ptrace, which
        # a process under strace cannot take.
        env["ASAN_OPTIONS"] = env["ASAN_OPTIONS"].replace("detect_leaks=1", "detect_leaks=0")
        return env

    def traced_pid(self, tracer, timeout=30):
        """The bridge that strace started."""
        children = f"/proc/{tracer.pid}/task/{tracer.pid}/children"
        binary = os.path.realpath(binary_command()[-1])
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with open(children) as f:
                pids = f.read().split()
            for pid in pids:  # strace may start a short-lived helper first
                try:
                    if os.readlink(f"/proc/{pid}/exe") == binary:
                        return int(pid)
                except OSError:
                    pass
            time.sleep(0.02)
        self.fail("strace started no program")

    def wait_until(self, condition, what, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if condition():
                return
            time.sleep(0.02)
        self.fail(f"never {what}")

    def skip_without_ptrace(self, stderr):
        if b"ptrace" in stderr and b"Operation not permitted" in stderr:
            self.skipTest("ptrace is not permitted here")


@unittest.skipUnless(POSIX and shutil.which("strace"), "needs strace on Linux")
class StagingWindowTest(TracedCase):
    def test_a_signal_while_a_staged_file_is_made_leaves_none(self):
        # QueryInbox stages its CSV and its text beside the output; the
        # second staged file is made once the answer has passed the spool's
        # memory. Its lock, taken between its creation and its registration
        # for cleanup, lasts seconds, and the signal comes then.
        body, _ = inbox_answer(12000)
        self.server.route("/apis/v2/queryinbox", Reply(200, body, JSON_TYPE))
        args = [ERACUN, "-method", "QueryInbox", "-o", "out.csv", *ERACUN_CREDENTIALS]
        for number in INTERRUPTIONS:
            with self.subTest(signal=number.name):
                for left in self.staged():  # what an earlier case failed to remove
                    os.remove(left)
                self.write("out.csv", OLD)
                tracer = self.start(*args, env=self.traced_env(), command=self.traced_command(
                    "-e", "trace=flock", "-e", f"inject=flock:delay_exit={HELD_UP}:when=2"))
                self.wait_until(lambda: len(self.staged()) == 2 or tracer.poll() is not None,
                                "made a second staged file")
                os.kill(self.traced_pid(tracer), number)
                _, stderr = tracer.communicate(timeout=60)
                self.skip_without_ptrace(stderr)
                with open(self.log) as f:
                    log = f.read()
                self.assertIn(f"+++ killed by {number.name} +++", log)
                self.assertEqual(self.staged(), [])
                self.assertEqual(self.read("out.csv"), OLD)


def blocked_signals(pid, tid):
    with open(f"/proc/{pid}/task/{tid}/status") as f:
        line = next(line for line in f if line.startswith("SigBlk:"))
    mask = int(line.split()[1], 16)
    return {number for number in INTERRUPTIONS if mask & (1 << (number - 1))}


@unittest.skipUnless(POSIX and shutil.which("strace"), "needs strace on Linux")
class WorkerThreadsTest(TracedCase):
    def test_worker_threads_never_take_an_interruption(self):
        # Each folder ParseFolder makes takes a tenth of a second, so that
        # the run lasts while its workers convert ahead: every thread but
        # the main one has the signals blocked.
        os.makedirs(self.path("in"))
        for n in range(40):
            self.write(os.path.join("in", f"r{n:02d}.xml"), invoice(f"r{n:02d}", [("1", "x")]))
        tracer = self.start(
            PARSER, "-method", "ParseFolder", "-o", "result.txt", "-i", "in", "-dir", "out",
            env=self.traced_env(ACCBRIDGE_PARSER_THREADS="4"),
            command=self.traced_command("-e", "trace=mkdir,mkdirat",
                                        "-e", "inject=mkdir,mkdirat:delay_exit=100000"))
        pid = self.traced_pid(tracer)
        tasks = f"/proc/{pid}/task"
        self.wait_until(lambda: len(os.listdir(tasks)) > 1, "started a worker thread")
        masks = {int(tid): blocked_signals(pid, tid) for tid in os.listdir(tasks)}
        _, stderr = tracer.communicate(timeout=60)
        self.skip_without_ptrace(stderr)
        self.assertEqual(tracer.returncode, 0, stderr.decode())
        self.assertEqual(self.read("result.txt"), b"OK")
        del masks[pid]  # the main thread holds them off now and then, by design
        self.assertTrue(masks, "no worker thread was seen")
        for tid, blocked in masks.items():
            self.assertEqual(blocked, set(INTERRUPTIONS), f"thread {tid}")


@unittest.skipUnless(POSIX, "POSIX named pipes")
class ClosedPipeTest(OutputCase):
    def test_a_reader_that_closes_the_pipe_early_gives_a_write_failure(self):
        pipe = self.path("update.zip")
        os.mkfifo(pipe)
        self.server.route(f"{UPDATES}/downloadversion", Reply(200, b"\x00" * 3_000_000))
        stop = threading.Event()

        def read_a_little():
            # An opening that writes nothing (a check that the pipe has a
            # reader) is waited out; the first bytes end the reading.
            while not stop.is_set():
                descriptor = os.open(pipe, os.O_RDONLY)
                try:
                    if os.read(descriptor, 16):
                        return
                finally:
                    os.close(descriptor)

        reader = threading.Thread(target=read_a_little, daemon=True)
        reader.start()
        self.addCleanup(self.release_reader, pipe, stop, reader)
        trace = self.path("trace.txt")
        result = self.run_bridge(VELMORA, "-method", "downloadVersion", "-o", "update.zip",
                                 env=self.env(ACCBRIDGE_TRACE=trace))
        self.assertGeneralFailure(result, VELMORA)
        self.assertIn(b"update.zip", result.stderr)
        with open(trace, "rb") as f:
            block = f.read()
        self.assertTrue(block.endswith(b"\r\n\r\n"), block)
        self.assertIn(b"downloadversion", block.lower())

    @staticmethod
    def release_reader(pipe, stop, reader):
        stop.set()
        try:  # a reader still waiting in open() gets a writer and goes
            os.close(os.open(pipe, os.O_WRONLY | os.O_NONBLOCK))
        except OSError:
            pass
        reader.join(10)


if __name__ == "__main__":
    unittest.main()
