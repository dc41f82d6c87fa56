"""A throwaway PostgreSQL server on 127.0.0.1: its own temporary directory, a free port,
an unprivileged user, and a stop that always runs (context manager, plus a parent-death
signal so the server does not outlive a driver that is killed outright)."""

import ctypes
import os
import pwd
import shutil
import signal
import socket
import subprocess
import tempfile
import time

PR_SET_PDEATHSIG = 1


def _die_with_parent():
    # Runs in the child after the user switch (which would clear the setting otherwise):
    # SIGINT asks the postmaster for a fast shutdown when the driver disappears.
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGINT)


def _free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class ThrowawayServer:
    """Usage: with ThrowawayServer(bin_dir, psql) as server: server.psql_args()..."""

    def __init__(self, bin_dir, psql, extra_settings=None):
        self.bin_dir = bin_dir
        self.psql = psql
        self.extra_settings = extra_settings or {}
        self.process = None
        self.top = None
        self.port = None
        self.user = None  # pwd entry to run as, or None for the current user

    # --- lifecycle -------------------------------------------------------------------
    def __enter__(self):
        try:
            self._prepare()
            self._initdb()
            self._start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def _prepare(self):
        # PostgreSQL refuses to run as root; CI runs as root, so the server runs as
        # nobody there, in a directory that nobody owns.
        if os.geteuid() == 0:
            self.user = pwd.getpwnam("nobody")
        base = "/tmp" if os.path.isdir("/tmp") else None
        self.top = tempfile.mkdtemp(prefix="vendrel-pg-", dir=base)
        os.chmod(self.top, 0o755)
        for sub in ("data", "socket"):
            path = os.path.join(self.top, sub)
            os.mkdir(path, 0o700)
            if self.user:
                os.chown(path, self.user.pw_uid, self.user.pw_gid)
        if self.user:
            self._make_reachable()

    def _make_reachable(self):
        # The binaries may sit under a directory that nobody cannot enter (a clone in
        # root's home): run a copy of the installation from the temporary directory.
        probe = subprocess.run(["test", "-x", os.path.join(self.bin_dir, "postgres")],
                               **self._as_server_user())
        if probe.returncode == 0:
            return
        install = os.path.dirname(os.path.abspath(self.bin_dir))
        copy = os.path.join(self.top, "install")
        shutil.copytree(install, copy, symlinks=True)
        self.bin_dir = os.path.join(copy, os.path.basename(os.path.abspath(self.bin_dir)))

    def _as_server_user(self):
        kwargs = {"cwd": self.top}
        if self.user:
            kwargs.update(user=self.user.pw_uid, group=self.user.pw_gid, extra_groups=[])
        return kwargs

    def _log(self, name):
        return open(os.path.join(self.top, name), "ab")

    def _initdb(self):
        with self._log("initdb.log") as log:
            result = subprocess.run(
                [os.path.join(self.bin_dir, "initdb"), "-D", os.path.join(self.top, "data"),
                 "-U", "postgres", "--auth=trust", "--encoding=UTF8", "--locale=C",
                 "--no-sync"],
                stdout=log, stderr=subprocess.STDOUT, timeout=300, **self._as_server_user())
        if result.returncode != 0:
            raise RuntimeError("initdb failed:\n" + self.read_log("initdb.log"))

    def _start(self):
        for attempt in range(5):
            self.port = _free_port()
            settings = {
                "listen_addresses": "127.0.0.1",
                "port": str(self.port),
                "unix_socket_directories": os.path.join(self.top, "socket"),
                "fsync": "off",
                "synchronous_commit": "off",
                "full_page_writes": "off",
                # Statistics must not change between the TEXT and JSON captures of a query.
                "autovacuum": "off",
                "jit": "off",
                "max_parallel_workers_per_gather": "0",
            }
            settings.update(self.extra_settings)
            args = [os.path.join(self.bin_dir, "postgres"), "-D", os.path.join(self.top, "data")]
            for key, value in settings.items():
                args += ["-c", f"{key}={value}"]
            log = self._log("server.log")
            self.process = subprocess.Popen(args, stdout=log, stderr=subprocess.STDOUT,
                                            stdin=subprocess.DEVNULL,
                                            preexec_fn=_die_with_parent,
                                            **self._as_server_user())
            log.close()
            if self._wait_ready(timeout=120):
                return
            self._stop_process()
            if "could not bind" not in self.read_log("server.log"):
                break
        raise RuntimeError("server did not start:\n" + self.read_log("server.log"))

    def _wait_ready(self, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                return False
            probe = subprocess.run(self.psql_args() + ["-c", "SELECT 1"],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   timeout=30)
            if probe.returncode == 0:
                return True
            time.sleep(0.2)
        return False

    def _stop_process(self):
        if self.process is None or self.process.poll() is not None:
            return
        # Fast shutdown first, then immediate, then kill.
        for sig, wait in ((signal.SIGINT, 60), (signal.SIGQUIT, 15), (signal.SIGKILL, 15)):
            try:
                self.process.send_signal(sig)
                self.process.wait(timeout=wait)
                return
            except subprocess.TimeoutExpired:
                continue

    def stop(self):
        self._stop_process()
        if self.top:
            shutil.rmtree(self.top, ignore_errors=True)
            self.top = None

    # --- use ---------------------------------------------------------------------------
    def read_log(self, name):
        try:
            with open(os.path.join(self.top, name), encoding="utf-8", errors="replace") as f:
                return f.read()[-8000:]
        except OSError:
            return ""

    def psql_args(self):
        return [self.psql, "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", "127.0.0.1",
                "-p", str(self.port), "-U", "postgres", "-d", "postgres"]
