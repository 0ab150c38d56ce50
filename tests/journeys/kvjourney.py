"""Journeys: the real client driven as its user drives it.

A journey starts a desktop of its own (a virtual X display, a session bus, the accessibility bus and a
window manager), then the simulated gateway and the client as scripts/run starts them, and walks through
steps: keys and clicks go in through xdotool, and what the user would see is read back from the
accessibility tree, what the host got from the gateway's request log.

    import kvjourney

    with kvjourney.Journey("signon") as j:
        with j.step("the entry screen opens"):
            j.find("frame", re.compile("Selezione"))
        with j.step("the keys bar shows F3", known_fault="<the title of the issue that holds the fault>"):
            j.find("push button", "F3  =Fine", within=j.find("tool bar", "Function Keys Bar"))

A failing step prints the journey's and the step's names and the error, keeps a screenshot of the whole
display at <build>/journeys/<journey>-<step>.png, and ends the journey with a non-zero exit status. A
step marked as a known fault that fails only says so; one that passes fails the journey, so the mark goes
once the fault is mended. Everything the journey started is stopped at its end, whatever happened.

The harness's own arguments (never the client's): --client, --root, --build; by hand they default to
this checkout and its build/sanitize.
"""

import argparse
import json
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import traceback

# Debian's interpreter carries the accessibility bindings; the module is imported once the journey's own
# buses are up, since it finds its bus when it is first imported.
pyatspi = None

# Bounds for the waits. Generous: a wait ends as soon as what it waits for is there, and a loaded machine
# (sanitizer builds, other runs side by side) is slow. A wait for what a key or a click brings takes
# WAIT_TIMEOUT; a shorter bound only where its end is a result too (a menu that may follow, a grid that
# scrolls no further) or the action is tried again.
START_TIMEOUT = 90.0
WAIT_TIMEOUT = 20.0
POLL = 0.05
# Walks of the tree that meet an object they cannot read are repeated up to this many times in all.
READ_ATTEMPTS = 3
# Longer than the toolkit's double-click interval (400 ms).
DOUBLE_CLICK_TIME = 0.6
SCREEN = "1280x1024x24"
APPLICATION = "kestrav400"


# Leaks of the toolkit itself that the leak checker reports at the client's exit, each named by the place
# of its allocation in one build of the library (its build id): a newer build of the library no longer
# matches and is looked at again. The frame has no name to put in a suppression file, since the function
# is not exported, and the library's name alone would hide every leak made under Qt's event dispatch.
#
# Qt 6.4's accessibility bridge (QSpiApplicationAdaptor::eventFilter, in libQt6Gui) keeps a copy of each
# key event (a QKeyEvent, 88 bytes, with the key's text) while it asks the accessibility registry whether a
# listener takes the key, and drops the copy without deleting it when the window the key went to is gone
# by the time the answer comes: a menu or dialog closed by the key's press and deleted before the answer
# to its release. The copy's text comes from the keyboard map (QXkbCommon::lookupString); the library is
# built without frame pointers, so the leak checker's quick walk of the stack may stop at the text's
# storage (QArrayData::allocate) before it reaches the keyboard map. An indirect leak is by definition held
# only by leaked blocks: with nothing but the key copies leaked directly, and no more texts than copies,
# a text's storage can only be a copy's text.
QT_OWN_LEAKS = {
    ("libQt6Gui.so.6", 0x436349, "0ef2201baf9b32a032a2739de13b6c070e1871cf"):
        "a key event the accessibility bridge kept for a window that had gone",
}
QT_OWN_INDIRECT = "QXkbCommon::lookupString"
QT_TEXT_STORAGE = re.compile(r"^\s*#1 0x[0-9a-f]+ in QArrayData::allocate\(.*\(\S*/libQt6Core\.so\.6\+", re.M)


def qt_own_leaks(report):
    """The text of a LeakSanitizer report: the names of the toolkit's own leaks it holds when it holds
    nothing else (no leak of ours), else None. Each such leak keeps at most its one text."""
    frame = re.compile(r"^\s*#(\d+) 0x[0-9a-f]+ .*\(([^()]*/)?([^/()]+)\+(0x[0-9a-f]+)\)"
                       r"(?: \(BuildId: ([0-9a-f]+)\))?")
    blocks = re.split(r"\n(?=(?:Direct|Indirect) leak of )", report.split("SUMMARY:")[0])
    if len(blocks) < 2:
        return None
    found, own, texts = [], 0, 0
    for block in blocks[1:]:
        head = re.match(r"(Direct|Indirect) leak of \d+ byte\(s\) in (\d+) object\(s\)", block)
        if head is None:
            return None
        count = int(head.group(2))
        if head.group(1) == "Indirect":
            if QT_OWN_INDIRECT not in block and not QT_TEXT_STORAGE.search(block):
                return None
            texts += count
            continue
        # The allocation's place: the first frame after the sanitizer's operator new.
        frames = [frame.match(line) for line in block.splitlines()[1:]]
        first = next((m for m in frames if m is not None and m.group(1) == "1"), None)
        if first is None:
            return None
        key = (first.group(3), int(first.group(4), 16), first.group(5))
        if key not in QT_OWN_LEAKS:
            return None
        found.append(QT_OWN_LEAKS[key])
        own += count
    if not found or texts > own:
        return None
    return sorted(set(found))


class JourneyError(Exception):
    """What a journey expected did not come."""


class ClientEnded(JourneyError):
    """The client ended while the journey waited on it: no wait goes on."""


class _StepFailed(Exception):
    """A step failed and was reported; the journey ends."""


class _Terminated(BaseException):
    """The journey was told to end (ctest's time limit): it still stops what it started."""


def _on_terminate(signum, frame):
    raise _Terminated()


def _die_with_parent():
    # In the child before it runs the program: should the journey be killed outright, the kernel ends the
    # programs it started, and they end what they started.
    import ctypes
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def _arguments():
    here = os.path.dirname(os.path.abspath(__file__))
    root_default = os.path.normpath(os.path.join(here, "..", ".."))
    parser = argparse.ArgumentParser(description="Runs one journey of the client.")
    parser.add_argument("--root", default=root_default, help="the repository (scripts/run, tools/testhost)")
    parser.add_argument("--build", default=None, help="the build folder (default <root>/build/sanitize)")
    parser.add_argument("--client", default=None, help="the client (default <build>/src/app/kestrav400)")
    args = parser.parse_args()
    args.build = os.path.abspath(args.build or os.path.join(args.root, "build", "sanitize"))
    args.client = os.path.abspath(args.client or os.path.join(args.build, "src", "app", APPLICATION))
    args.root = os.path.abspath(args.root)
    return args


def _file_name(text):
    return re.sub(r"[^A-Za-z0-9_.-]+", "_", text).strip("_")[:80] or "step"


def _read_line(fd, timeout, what):
    """One line a starting program writes to a pipe, within the bound."""
    data = b""
    end = time.monotonic() + timeout
    while not data.endswith(b"\n"):
        left = end - time.monotonic()
        if left <= 0:
            raise JourneyError("%s did not say it was ready within %.0f s" % (what, timeout))
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            chunk = os.read(fd, 256)
            if not chunk:
                raise JourneyError("%s ended before it was ready" % what)
            data += chunk
    return data.decode().strip()


class Journey:
    def __init__(self, name, scenario=None, session=None, client_args=(), screen=SCREEN, opener=False):
        self.name = name
        # With it the desktop has an opener (the browser, the mail program, ...) of its own, which only notes
        # what it was asked to open: read back with opened().
        self.opener = opener
        self.opened_log = None
        self.scenario = scenario
        self.session = session
        self.client_args = list(client_args)
        self.screen = screen
        self.args = _arguments()
        self.failed = False
        self.fault_notes = []
        self.timings = {}
        self._procs = []  # (what, Popen), in the order started
        self._tmp = None
        self._display = None
        self._env = None
        self._run = None
        self._app = None
        self._step = None
        self._unread = 0  # objects a walk of the tree could not read
        self.client_exit = None
        self.home = None
        self.client_output = None
        self.gateway_log_path = None

    # -- start and stop ------------------------------------------------------------------------------------

    def __enter__(self):
        self._began = time.monotonic()
        signal.signal(signal.SIGTERM, _on_terminate)
        print("journey %s: client %s" % (self.name, self.args.client), flush=True)
        try:
            self._start()
        except BaseException as e:
            self._report("start", e)
            self._stop()
            self._check_client_output()
            raise SystemExit(1)
        self.timings["start"] = time.monotonic() - self._began
        return self

    def __exit__(self, kind, error, tb):
        if error is not None and not isinstance(error, _StepFailed):
            if isinstance(error, (KeyboardInterrupt, _Terminated)):
                print("journey %s: interrupted in step %r" % (self.name, self._step), flush=True)
            else:
                self._report(self._step or "between steps", error)
            self.failed = True
        stop_began = time.monotonic()
        self._stop()
        self.timings["stop"] = time.monotonic() - stop_began
        self._check_client_output()
        total = time.monotonic() - self._began
        for note in dict.fromkeys(self.fault_notes):
            print("journey %s: %s" % (self.name, note), flush=True)
        print("journey %s: %s in %.1f s (start %.1f s, stop %.1f s)"
              % (self.name, "FAILED" if self.failed else "passed", total, self.timings.get("start", 0),
                 self.timings["stop"]), flush=True)
        raise SystemExit(1 if self.failed else 0)

    def _spawn(self, what, argv, env=None, **kw):
        proc = subprocess.Popen(argv, env=env or self._env, start_new_session=True, preexec_fn=_die_with_parent,
                                stdin=subprocess.DEVNULL, **kw)
        self._procs.append((what, proc))
        return proc

    def _start(self):
        self._tmp = tempfile.mkdtemp(prefix="kvjourney-%s-" % self.name)
        home = os.path.join(self._tmp, "home")
        runtime = os.path.join(self._tmp, "runtime")
        os.makedirs(home)
        self.home = home  # the user's home for this run: the client keeps its settings under it
        # and its own temporary folder, as every user of a shared machine has: what one journey's client
        # writes there is never taken for another's running beside it.
        self.tmpdir = os.path.join(self._tmp, "tmp")
        os.makedirs(self.tmpdir, mode=0o700)
        # The machine's settings and resources too: a journey never writes the machine's own folder, and
        # journeys running side by side never share one.
        self.machine_folder = os.path.join(self._tmp, "machine")
        os.makedirs(self.machine_folder)
        os.makedirs(runtime, mode=0o700)
        os.chmod(runtime, 0o700)
        self.gateway_log_path = os.path.join(self._tmp, "gateway.log")
        self.client_output = os.path.join(self._tmp, "client.out")
        if not os.access(self.args.client, os.X_OK):
            raise JourneyError("no client at %s: build the target kestrav400" % self.args.client)

        # Nothing of the caller's desktop leaks in: its display, buses, settings folders.
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("XDG_", "DBUS_", "AT_SPI", "QT_", "WAYLAND", "KV_", "DESKTOP_SESSION"))
               and k not in ("DISPLAY", "XAUTHORITY", "SESSION_MANAGER", "GTK_MODULES")}
        env.update(HOME=home, TMPDIR=self.tmpdir, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_DATA_HOME=os.path.join(home, ".local/share"),
                   KV_MACHINE_DIR=self.machine_folder, LANG=os.environ.get("LANG", "C.UTF-8"), NO_AT_BRIDGE="0")
        self._env = env
        if self.opener:
            tools = os.path.join(self._tmp, "bin")
            os.makedirs(tools)
            self.opened_log = os.path.join(self._tmp, "opened.log")
            script = os.path.join(tools, "xdg-open")
            with open(script, "w") as f:
                f.write('#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s"\n' % self.opened_log)
            os.chmod(script, 0o755)
            env["PATH"] = tools + os.pathsep + env.get("PATH", "/usr/bin:/bin")

        # A free display: the server picks it and writes its number once it accepts connections.
        r, w = os.pipe()
        try:
            self._spawn("Xvfb", ["Xvfb", "-displayfd", str(w), "-screen", "0", self.screen, "-nolisten", "tcp",
                                 "-noreset"], pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(w)
            w = None
            self._display = ":" + _read_line(r, START_TIMEOUT, "Xvfb")
        finally:
            os.close(r)
            if w is not None:
                os.close(w)
        env["DISPLAY"] = self._display

        bus = os.path.join(runtime, "bus")
        r, w = os.pipe()
        try:
            self._spawn("dbus-daemon", ["dbus-daemon", "--session", "--address=unix:path=" + bus, "--nofork",
                                        "--print-address=%d" % w], pass_fds=(w,), stderr=subprocess.DEVNULL)
            os.close(w)
            w = None
            _read_line(r, START_TIMEOUT, "the session bus")
        finally:
            os.close(r)
            if w is not None:
                os.close(w)
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + bus
        os.environ["DISPLAY"] = env["DISPLAY"]
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = env["DBUS_SESSION_BUS_ADDRESS"]
        os.environ["XDG_RUNTIME_DIR"] = runtime

        self._spawn("at-spi-bus-launcher", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The launcher owns its name on the session bus once the accessibility bus is up. Asking whether the
        # name has an owner starts nothing, where a call to it would have the bus start a launcher of its own.
        self.wait_for(lambda: self._bus_name_owned("org.a11y.Bus"), START_TIMEOUT, "the accessibility bus")

        self._spawn("openbox", ["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The window manager has started once it has set up the desktops.
        self.wait_for(lambda: self._xdotool_ok("get_desktop"), START_TIMEOUT, "the window manager")

        global pyatspi
        if pyatspi is None:
            import pyatspi as module
            pyatspi = module

        self._start_client()

    def _start_client(self):
        """scripts/run: the gateway and the client, until the client's main window is active."""
        run_env = dict(self._env, KV_CLIENT=self.args.client, KV_GATEWAY_LOG=self.gateway_log_path,
                       QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        # Every start of the journey's client finds its gateway on the same port, as the user's does: what the
        # client keeps per gateway (the company chosen) is found again at the next start.
        if getattr(self, "_port", None) is None:
            with socket.socket() as probe:
                probe.bind(("127.0.0.1", 0))
                self._port = probe.getsockname()[1]
        run_env["KV_PORT"] = str(self._port)
        if self.scenario:
            run_env["KV_SCENARIO"] = self.scenario
        if self.session:
            run_env["KV_SESSION"] = self.session
        # Each start's output follows the one before's: the checks at the end read them all.
        if getattr(self, "_output", None):
            self._output.close()
        self._output = open(self.client_output, "ab")
        self._run = self._spawn("scripts/run", [os.path.join(self.args.root, "scripts", "run")] + self.client_args,
                                env=run_env, stdout=self._output, stderr=subprocess.STDOUT)
        self.client_exit = None
        self._app = None
        self._app = self.wait_for(self._find_application, START_TIMEOUT, "the client on the accessibility bus")
        self.main_window = self.wait_for(self._active_frame, START_TIMEOUT, "the client's main window to be active")

    def _bus_name_owned(self, name):
        out = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                              "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + name],
                             env=self._env, capture_output=True, text=True, timeout=10)
        return out.returncode == 0 and "boolean true" in out.stdout

    def _xdotool_ok(self, *args):
        return subprocess.run(["xdotool", *args], env=self._env, capture_output=True, timeout=10).returncode == 0

    def _find_application(self):
        self._check_running()
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == APPLICATION:
                return app
        return None

    def _active_frame(self):
        """The main window (the frame with the menu bar) once it is the active window."""
        window = self.active_window()
        if window is None or window.getRoleName() != "frame":
            return None
        for i in range(window.childCount):
            child = window.getChildAtIndex(i)
            if child is not None and child.getRoleName() == "menu bar":
                return window
        return None

    def _check_running(self):
        if self._run is not None and self._run.poll() is not None and self.client_exit is None:
            raise ClientEnded("the client ended (scripts/run exit status %d)" % self._run.returncode)

    def _stop(self):
        """Stops what the journey started, the latest first, each by its process group."""
        if self._run is not None and self._run.poll() is None:
            # scripts/run ends the client and then the gateway, each within its own bound.
            self._run.send_signal(signal.SIGTERM)
            try:
                self._run.wait(timeout=30)
            except subprocess.TimeoutExpired:
                pass
        for what, proc in reversed(self._procs):
            self._end_group(proc)
        if getattr(self, "_output", None):
            self._output.close()

    @staticmethod
    def _sessions_processes(sid):
        # After the name: state, ppid, pgrp, session.
        return [pid for pid, fields in process_states() if int(fields[3]) == sid and fields[0] != "Z"]

    def _end_group(self, proc):
        # Each program started its own session: it and whatever it started (the accessibility bus's
        # daemon, the registry, the gateway, the client) end with it, even if they left its group.
        sid = proc.pid
        for sig, grace in ((signal.SIGTERM, 5.0), (signal.SIGKILL, 5.0)):
            pids = self._sessions_processes(sid)
            if proc.poll() is None and proc.pid not in pids:
                pids.append(proc.pid)
            if not pids:
                break
            for pid in pids:
                try:
                    os.kill(pid, sig)
                except ProcessLookupError:
                    pass
            end = time.monotonic() + grace
            while time.monotonic() < end:
                proc.poll()
                if not self._sessions_processes(sid):
                    break
                time.sleep(POLL)
        try:
            proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            pass

    def _check_client_output(self):
        try:
            with open(self.client_output, "rb") as f:
                text = f.read().decode("utf-8", "replace")
        except (OSError, TypeError):
            text = ""
        self.client_text = text
        for mark in ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"):
            if mark == "ERROR: LeakSanitizer" and mark in text:
                own = qt_own_leaks(text[text.index(mark):])
                if own is not None:
                    print("journey %s: the leak check at the client's exit reports only Qt's own: %s"
                          % (self.name, "; ".join(own)), flush=True)
                    continue
            if mark in text:
                print("journey %s: the client's output reports %r:" % (self.name, mark), flush=True)
                print(text[text.index(mark) - 200 if text.index(mark) > 200 else 0:][:6000], flush=True)
                self.failed = True
                break
        if self.failed:
            self._keep(self.client_output, "client.out")
            self._keep(self.gateway_log_path, "gateway.log")
        if self._tmp:
            shutil.rmtree(self._tmp, ignore_errors=True)

    def _keep(self, path, suffix):
        if not path or not os.path.exists(path):
            return
        folder = os.path.join(self.args.build, "journeys")
        try:
            os.makedirs(folder, exist_ok=True)
            target = os.path.join(folder, "%s-%s" % (self.name, suffix))
            shutil.copyfile(path, target)
            print("journey %s: kept %s" % (self.name, target), flush=True)
        except OSError:
            pass

    # -- steps ---------------------------------------------------------------------------------------------

    class _Step:
        def __init__(self, journey, name, known_fault):
            self.journey = journey
            self.name = name
            self.known_fault = known_fault

        def __enter__(self):
            self.journey._step = self.name
            self.began = time.monotonic()
            return self

        def __exit__(self, kind, error, tb):
            j = self.journey
            took = time.monotonic() - self.began
            if kind is not None and not issubclass(kind, Exception):
                return False  # interrupted: the journey reports it, naming this step
            j._step = None
            if self.known_fault:
                if error is None:
                    print("journey %s: step %r: now holds: remove the known-fault mark (%s)"
                          % (j.name, self.name, self.known_fault), flush=True)
                    j.failed = True
                    return False
                print("journey %s: step %r: known fault: %s (%s: %s)"
                      % (j.name, self.name, self.known_fault, type(error).__name__, error), flush=True)
                j.fault_notes.append("known fault: %s" % self.known_fault)
                return True
            if error is None:
                print("journey %s: step %r: ok (%.2f s)" % (j.name, self.name, took), flush=True)
                return False
            if isinstance(error, _StepFailed):
                return False
            j._report(self.name, error)
            j.failed = True
            raise _StepFailed() from None

    def step(self, name, known_fault=None):
        """`with j.step("what the user does and sees"):` one step of the journey."""
        return Journey._Step(self, name, known_fault)

    def _report(self, step, error):
        print("journey %s: step %r FAILED: %s: %s" % (self.name, step, type(error).__name__, error), flush=True)
        if not isinstance(error, JourneyError):
            traceback.print_exception(type(error), error, error.__traceback__, file=sys.stdout)
        self.screenshot(step)
        if self.client_output:
            try:
                with open(self.client_output, "rb") as f:
                    tail = f.read()[-3000:].decode("utf-8", "replace")
                if tail.strip():
                    print("journey %s: the client's last output:\n%s" % (self.name, tail), flush=True)
            except OSError:
                pass
        self.failed = True

    def screenshot(self, step):
        if not self._display:
            return None
        folder = os.path.join(self.args.build, "journeys")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "%s-%s.png" % (self.name, _file_name(step)))
        try:
            subprocess.run(["import", "-display", self._display, "-window", "root", path], env=self._env,
                           capture_output=True, timeout=30, check=True)
            print("journey %s: screenshot %s" % (self.name, path), flush=True)
            return path
        except (OSError, subprocess.SubprocessError) as e:
            print("journey %s: no screenshot (%s)" % (self.name, e), flush=True)
            return None

    # -- waiting -------------------------------------------------------------------------------------------

    def wait_for(self, predicate, timeout=WAIT_TIMEOUT, what="the condition"):
        """Polls the predicate until it gives something true, which is returned; fails naming `what` (a text,
        or a function giving it, called only then: what the user sees once the wait is over)."""
        end = time.monotonic() + timeout
        last = None
        while True:
            # Only a look begun once the time is up ends the wait: on a loaded machine one walk of the tree
            # may outlast the bound, and what it looks for may come while it walks past its place.
            late = time.monotonic() >= end
            try:
                result = predicate()
                if result:
                    return result
                last = None
            except ClientEnded:
                raise
            except Exception as e:  # an object that went away while it was read: try again
                last = e
            if late:
                detail = "" if last is None else " (last: %s: %s)" % (type(last).__name__, last)
                raise JourneyError("waited %.0f s for %s%s" % (timeout, what() if callable(what) else what, detail))
            time.sleep(POLL)

    # -- the accessibility tree ----------------------------------------------------------------------------

    @property
    def app(self):
        return self._app

    @staticmethod
    def showing(acc):
        """On the screen: showing, and not of zero size (hidden buttons and empty tables say they exist)."""
        try:
            if not acc.getState().contains(pyatspi.STATE_SHOWING):
                return False
            ext = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            return ext.width > 0 and ext.height > 0
        except NotImplementedError:
            return True

    @staticmethod
    def _matches(value, wanted):
        if wanted is None:
            return True
        if isinstance(wanted, re.Pattern):
            return value is not None and wanted.search(value) is not None
        if callable(wanted):
            return bool(wanted(value))
        return value == wanted

    def _walk(self, root, visit, inside=None):
        """Visits the showing objects under root, depth first; visit returns True to stop. With `inside`,
        only the objects it holds true for are looked into."""
        stack = [root]
        while stack:
            acc = stack.pop()
            try:
                count = acc.childCount
            except Exception:
                self._unread += 1
                continue
            children = []
            for i in range(count):
                try:
                    child = acc.getChildAtIndex(i)
                    if child is None or not child.getState().contains(pyatspi.STATE_SHOWING):
                        continue
                except Exception:
                    self._unread += 1
                    continue
                if visit(child):
                    return child
                if inside is None or inside(child):
                    children.append(child)
            stack.extend(reversed(children))
        return None

    def _fits(self, acc, role, name):
        self._role = None
        self._role = acc.getRoleName()
        return self._matches(self._role, role) and self._matches(acc.name, name) and self.showing(acc)

    def _looks_into(self, role):
        """Whether a walk for that role looks inside the object _fits has just tested. A table holds only its
        cells and headings, many of them, and a walk for anything else goes past them."""
        if not isinstance(role, str) or role.startswith("table "):
            return lambda acc: True
        return lambda acc: self._role != "table"

    def find_all(self, role=None, name=None, within=None, nested=True):
        """The showing objects of that role (its name, "push button") and name (text, pattern or test).
        nested=False does not look inside what it finds: a table's cells are many, and the walk through
        them is the slow part of finding the tables."""
        def visit(acc):
            hit[0] = False
            try:
                if self._fits(acc, role, name):
                    found.append(acc)
                    hit[0] = True
            except Exception:
                self._unread += 1
            return False

        hit = [False]

        # An object that could not be read was either going away or the client was too busy to answer in
        # the accessibility service's time: a second walk tells them apart, so that a busy client does not
        # make a list come back short.
        for _ in range(READ_ATTEMPTS):
            found = []
            self._unread = 0
            into = self._looks_into(role)
            self._walk(within or self._app, visit, into if nested else lambda acc: not hit[0] and into(acc))
            if not self._unread:
                break
        return found

    def find(self, role=None, name=None, within=None, timeout=WAIT_TIMEOUT):
        """The first showing object of that role and name, waited for."""
        def matches(acc):
            try:
                return self._fits(acc, role, name)
            except Exception:
                return False  # going away, or not answering yet: the next look tells

        def first():
            self._check_running()
            return self._walk(within or self._app, matches, self._looks_into(role))
        try:
            return self.wait_for(first, timeout, "a showing %s named %s" % (role or "object", _show(name)))
        except JourneyError as e:
            others = self._safe(lambda: self.find_all(role, None, within), [])
            seen = sorted({"%s %r" % (a.getRoleName(), a.name) for a in others})
            raise JourneyError("%s; showing %s: %s" % (e, role or "objects", ", ".join(seen[:40]) or "none")) from None

    def gone(self, role=None, name=None, within=None, timeout=WAIT_TIMEOUT):
        """Waits until no showing object of that role and name is left."""
        self.wait_for(lambda: not self.find_all(role, name, within), timeout,
                      "no showing %s named %s" % (role or "object", _show(name)))

    @staticmethod
    def _safe(fn, default):
        try:
            return fn()
        except Exception:
            return default

    def names(self, role=None, within=None):
        return [a.name for a in self.find_all(role, None, within)]

    def text(self, acc):
        """What the object shows: its text, else its name."""
        try:
            t = acc.queryText()
            return t.getText(0, t.characterCount)
        except NotImplementedError:
            return acc.name

    def focused(self):
        """The showing object that has the keyboard focus, or None."""
        hits = []
        into = [True]

        def visit(acc):
            into[0] = True
            try:
                # Qt says the current tab of any tab bar is focused, wherever the focus is, and the current
                # cell of any table too: a cell counts only while its table has the focus, so the walk looks
                # into a table only then.
                role = acc.getRoleName()
                focused = acc.getState().contains(pyatspi.STATE_FOCUSED)
                into[0] = focused or role != "table"
                if focused and role != "page tab":
                    hits.append(acc)
            except Exception:
                pass
            return False

        # A window that holds the focus says so too: the last one met is the innermost.
        self._walk(self._app, visit, lambda acc: into[0])
        return hits[-1] if hits else None

    def states(self, acc):
        return {pyatspi.stateToString(s) for s in acc.getState().getStates()}

    def describe(self, acc):
        return "%s %r" % (acc.getRoleName(), acc.name)

    def dump(self, within=None, depth=0, out=None):
        """The showing tree as text (for writing a journey)."""
        out = [] if out is None else out
        root = within or self._app
        out.append("  " * depth + self.describe(root))
        for i in range(root.childCount):
            child = root.getChildAtIndex(i)
            if child is not None and child.getState().contains(pyatspi.STATE_SHOWING):
                self.dump(child, depth + 1, out)
        return "\n".join(out) if depth == 0 else out

    def active_window(self):
        """The client's top-level window that is active (a dialog while one is open), or None."""
        self._check_running()
        for i in range(self._app.childCount):
            child = self._app.getChildAtIndex(i)
            if child is not None and child.getState().contains(pyatspi.STATE_ACTIVE):
                return child
        return None

    def items(self, menu):
        """The named items of a menu."""
        return [n for n in self.names("menu item", menu) if n]

    def wait_text(self, find, wanted, what, timeout=WAIT_TIMEOUT):
        """Waits until the control (found again each time) shows the text (a text, pattern or test)."""
        def shows():
            return self._matches(self.text(find()), wanted)
        try:
            self.wait_for(shows, timeout, what)
        except JourneyError as e:
            raise JourneyError("%s; it shows %r" % (e, self._safe(lambda: self.text(find()), None))) from None

    def field_of(self, within, label, roles=("text", "combo box"), timeout=WAIT_TIMEOUT):
        """The control the user finds right of a label on its row (the nearest one), waited for."""
        def nearest():
            lab = self.find_all("label", label, within)
            if not lab:
                return None
            box = extents(lab[0])
            middle = box.y + box.height // 2
            found = []
            for acc in self.find_all(lambda r: r in roles, None, within):
                e = extents(acc)
                if e.y <= middle <= e.y + e.height and e.x >= box.x + box.width - 4:
                    found.append((e.x, acc.getRoleName() != "combo box", acc))
            return min(found, key=lambda f: f[:2])[2] if found else None
        return self.wait_for(nearest, timeout, "a control right of the label %r" % label)

    def sessions(self, mdi=None):
        """The session windows of the main window's window area."""
        mdi = mdi or self.find("layered pane", within=self.main_window)
        return [c for c in (mdi.getChildAtIndex(i) for i in range(mdi.childCount))
                if c is not None and c.getRoleName() == "frame"]

    def alerts(self):
        """The client's showing message boxes."""
        return [c for c in (self._app.getChildAtIndex(i) for i in range(self._app.childCount))
                if c is not None and c.getRoleName() == "alert" and self.showing(c)]

    def tips(self):
        """The texts of the client's showing tips (a tip is a window of its own, at the pointer)."""
        return [c.name for c in (self._app.getChildAtIndex(i) for i in range(self._app.childCount))
                if c is not None and c.getRoleName() == "tool tip" and self.showing(c)]

    def open_menu(self, title, *path, menu_bar=None):
        """Opens the main menu's title with a click, then each submenu of the path; the last popup."""
        within = menu_bar or self.find("menu bar", within=self.main_window)
        item = self.find("menu item", title, within=within)
        self.click(item)
        popup = self.find("popup menu", within=item)
        for name in path:
            item = self.find("menu item", name, within=popup)
            self.click(item)
            popup = self.find("popup menu", within=item)
        return popup

    # -- grids ---------------------------------------------------------------------------------------------

    @staticmethod
    def cell_place(cell):
        """A table cell's (row, column)."""
        table = cell.parent.queryTable()
        index = cell.getIndexInParent()
        return table.getRowAtIndex(index), table.getColumnAtIndex(index)

    def current_place(self, grid):
        """The grid's current cell (row, column), which says it has the focus while the grid has it."""
        for i in range(grid.childCount):
            cell = grid.getChildAtIndex(i)
            if cell is not None and cell.getRoleName() == "table cell" and \
                    cell.getState().contains(pyatspi.STATE_FOCUSED):
                return self.cell_place(cell)
        return None

    @staticmethod
    def record_cell(grid, row, column):
        """The grid's cell at (row, column)."""
        return grid.queryTable().getAccessibleAt(row, column)

    def row_heading(self, session, number):
        """The record's row heading as the user sees it: the heading with its number beside the grid's rows."""
        grid = self.find("table", within=session)
        return self.find("table row header", str(number), within=grid)

    # -- the screen's colours ------------------------------------------------------------------------------

    def pixels(self, x, y, width, height):
        """What the screen shows in the rectangle: rows of (r, g, b), read with ImageMagick's import."""
        raw = subprocess.run(["import", "-display", self._display, "-window", "root", "-crop",
                              "%dx%d+%d+%d" % (width, height, x, y), "-depth", "8", "rgb:-"],
                             env=self._env, capture_output=True, timeout=30, check=True).stdout
        flat = [tuple(raw[i:i + 3]) for i in range(0, len(raw) - 2, 3)]
        return [flat[r * width:(r + 1) * width] for r in range(height)]

    def snapshot(self, acc):
        """What the screen shows of the object: rows of (r, g, b)."""
        return self.pixels(*extents(acc))

    def colour_count(self, acc, test):
        """How many pixels of the object's picture on the screen pass the test (r, g, b)."""
        return sum(1 for row in self.snapshot(acc) for r, g, b in row if test(r, g, b))

    def shows_cell(self, within, text, rows=12):
        """Waits for a table within the object to show a cell of that text among its first rows (read
        through the table, not by walking every cell of the tree); the table."""
        def found():
            for t in self.find_all("table", None, within, nested=False):
                table = t.queryTable()
                if extents(t).height <= 0 or table.nRows == 0:
                    continue
                for r in range(min(rows, table.nRows)):
                    for c in range(table.nColumns):
                        acc = table.getAccessibleAt(r, c)
                        if acc is not None and acc.name == text:
                            return t
            return None
        return self.wait_for(found, what="a grid showing %r" % text)

    # -- input ---------------------------------------------------------------------------------------------

    def xdotool(self, *args):
        out = subprocess.run(["xdotool", *args], env=self._env, capture_output=True, text=True, timeout=30)
        if out.returncode != 0:
            raise JourneyError("xdotool %s: %s" % (" ".join(args), out.stderr.strip()))
        return out.stdout

    def key(self, *keys):
        """Keys to the focused window, one after the other, in xdotool's names ("F12", "alt+F4", "Return")."""
        self.xdotool("key", "--clearmodifiers", "--delay", "30", *keys)

    def type(self, text):
        self.xdotool("type", "--clearmodifiers", "--delay", "30", text)

    def centre(self, acc):
        ext = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        if ext.width <= 0 or ext.height <= 0:
            raise JourneyError("%s has no size on the screen" % self.describe(acc))
        return ext.x + ext.width // 2, ext.y + ext.height // 2

    def move_to(self, x, y):
        """The pointer to the point. xdotool's synchronous move waits for the pointer to move, which takes
        its long time limit when the pointer is there already: then nothing is moved."""
        here = dict(line.split("=", 1) for line in self.xdotool("getmouselocation", "--shell").split())
        if (int(here["X"]), int(here["Y"])) != (x, y):
            self.xdotool("mousemove", "--sync", str(x), str(y))

    def click_at(self, x, y, button=1, repeat=1):
        self.move_to(x, y)
        # Two clicks on one spot within the toolkit's double-click time are a double click: a user's next
        # click comes later. Pacing, not waiting on the program.
        last = getattr(self, "_last_click", None)
        if last is not None and last[0] == (x, y, button):
            pause = DOUBLE_CLICK_TIME - (time.monotonic() - last[1])
            if pause > 0:
                time.sleep(pause)
        self.xdotool("click", "--repeat", str(repeat), "--delay", "80", str(button))
        self._last_click = ((x, y, button), time.monotonic())

    def click(self, acc, button=1, repeat=1):
        self._settled(acc)
        self.click_at(*self.centre(acc), button=button, repeat=repeat)

    def _settled(self, acc, timeout=5.0):
        """A box or dialog just shown may not yet stand where the window manager puts it: its place is known
        once it is active, which the window manager makes it after framing it. A user's eye waits for that
        too; a box that stays inactive (behind another) is clicked where it stands."""
        top = acc
        try:
            while top.parent is not None and top.parent.getRoleName() != "application":
                top = top.parent
            if top.getRoleName() not in ("alert", "dialog"):
                return
            self.wait_for(lambda: top.getState().contains(pyatspi.STATE_ACTIVE), timeout, "the box to be active")
        except JourneyError:
            pass

    def right_click(self, acc):
        self.click(acc, button=3)

    def double_click(self, acc):
        self.click(acc, repeat=2)

    def drag(self, source, target, steps=12, pause=0.03):
        """Press on the source, move in small steps (the toolkit sees a drag begin), release on the target."""
        self.drag_points(*self.centre(source), *self.centre(target), steps=steps, pause=pause)

    def drag_points(self, x0, y0, x1, y1, steps=12, pause=0.03):
        """The same drag from one point of the screen to another."""
        self.move_to(x0, y0)
        self.xdotool("mousedown", "1")
        for i in range(1, steps + 1):
            self.xdotool("mousemove", str(x0 + (x1 - x0) * i // steps), str(y0 + (y1 - y0) * i // steps))
            time.sleep(pause)  # pacing, not waiting: the toolkit reads the moves as a drag
        self.xdotool("mouseup", "1")

    # -- the gateway's request log -------------------------------------------------------------------------

    def gateway_log(self):
        """Every request the gateway logged so far, in order (a line being written is left for later)."""
        entries = []
        try:
            with open(self.gateway_log_path, encoding="utf-8") as f:
                for line in f:
                    if not line.endswith("\n"):
                        break
                    entries.append(json.loads(line))
        except FileNotFoundError:
            pass
        return entries

    @staticmethod
    def action_of(entry):
        if entry.get("upload_name"):
            return "*UPLOAD"
        action = entry.get("query", {}).get("ACTION")
        if action:
            return action
        m = re.search(r"<ACTION>([^<]*)</ACTION>", entry.get("body") or "")
        return m.group(1) if m else None

    @staticmethod
    def head(entry, name):
        """A value of a request document's head (ACTION, DSPAID, MSTFMTN...), or None."""
        m = re.search(r"<%s>([^<]*)</%s>" % (re.escape(name), re.escape(name)), entry.get("body") or "")
        if m:
            return m.group(1)
        return entry.get("query", {}).get(name)

    def gateway_requests(self, action=None, after=0):
        """The requests of that action (all with None), of those logged after the mark."""
        return [e for e in self.gateway_log()[after:] if action is None or self.action_of(e) == action]

    def mark(self):
        """The log's length now: what comes later is what the next steps caused."""
        return len(self.gateway_log())

    def wait_request(self, action, after=0, where=None, timeout=WAIT_TIMEOUT):
        """Waits for a request of that action (logged after the mark, passing `where`) and returns it."""
        def seen():
            self._check_running()
            for e in self.gateway_requests(action, after):
                if where is None or where(e):
                    return e
            return None
        try:
            return self.wait_for(seen, timeout, "the gateway to get a %s request" % action)
        except JourneyError as e:
            got = [self.action_of(x) for x in self.gateway_log()[after:]]
            raise JourneyError("%s; it got: %s" % (e, ", ".join(map(str, got)) or "nothing")) from None

    @staticmethod
    def sent_field(entry, name):
        """A field's value in a posted screen, or None when it was not sent."""
        m = re.search(r'<%s O="%s"[^>]*>([^<]*)</%s>' % (name, name, name), entry.get("body") or "")
        return m.group(1) if m else None

    @staticmethod
    def sent_rows(entry):
        """The subfile records a request carries: {rrn: {field: value}}."""
        rows = {}
        for row in re.findall(r"<KVROW>(.*?)</KVROW>", entry.get("body") or "", re.S):
            fields = dict(re.findall(r"<([A-Z0-9_]+)(?: [^>]*)?>([^<]*)</\1>", row))
            rows[fields.get("KVLISTRRN")] = fields
        return rows

    def send(self, key, screen, aid):
        """Presses the key and waits for the host to get it from that screen (its format) with that AID."""
        mark = self.mark()
        self.key(key)
        return self.wait_request("PROCEED", after=mark,
                                 where=lambda e: (self.head(e, "MSTFMTN"), self.head(e, "DSPAID")) == (screen, aid))

    # -- the client process --------------------------------------------------------------------------------

    def wait_client_end(self, timeout=WAIT_TIMEOUT):
        """Waits for scripts/run to end (the client ended and the gateway was stopped); its status."""
        self.client_exit = "ending"
        try:
            self._run.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise JourneyError("the client was still running after %.0f s" % timeout) from None
        self.client_exit = self._run.returncode
        return self._run.returncode

    def close_client(self, timeout=WAIT_TIMEOUT):
        """Closes the client as its user does: Alt+F4 on the main window, and OK to the question it asks
        while a session is open; waits for the client and its gateway to end, and for the client to leave
        the desktop."""
        self.wait_for(lambda: self.active_window() == self.main_window, what="the main window to be active")
        self.key("alt+F4")

        def answered():
            if self._run.poll() is not None:
                return True
            for alert in self.alerts():
                ok = self.find_all("push button", "OK", alert)
                if ok:
                    self.click(ok[0])
                    return True
            return False
        self.client_exit = "ending"
        self.wait_for(answered, timeout, "the client to end or ask before it ends")
        status = self.wait_client_end(timeout)
        if status != 0:
            raise JourneyError("the client ended with status %d" % status)
        self.wait_for(lambda: not self.application_present(), timeout, "the client to leave the desktop")

    def start_again(self):
        """The user's next start: the client (and a gateway of its own, whose log begins anew: marks taken
        before no longer hold) started as the first time, with the same home and so the settings the one
        before kept. The main window is the new one's."""
        if self._run is not None and self._run.poll() is None:
            raise JourneyError("the client is still running: close it first")
        began = time.monotonic()
        self._start_client()
        self.timings["restart"] = time.monotonic() - began

    def application_present(self):
        """Whether the client is on the accessibility bus."""
        desktop = pyatspi.Registry.getDesktop(0)
        return any(app is not None and app.name == APPLICATION
                   for app in (desktop.getChildAtIndex(i) for i in range(desktop.childCount)))

    def opened(self):
        """What the desktop's opener was asked to open, in order (a journey started with opener=True)."""
        try:
            with open(self.opened_log, encoding="utf-8") as f:
                return f.read().splitlines()
        except (OSError, TypeError):
            return []

    def settings(self):
        """The user's settings the client keeps for the next start: name -> value."""
        found = {}
        for folder, _, files in os.walk(os.path.join(self.home, ".config")):
            for name in files:
                if not name.endswith(".txt"):
                    continue
                with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                    for line in f:
                        key, sep, value = line.rstrip("\n").partition("=")
                        if sep:
                            found[key] = value
        return found

    def run_processes(self):
        """The processes scripts/run started that are still there (client, gateway), by pid: command."""
        found = {}
        for pid in self._sessions_processes(self._run.pid):
            try:
                with open("/proc/%d/cmdline" % pid, "rb") as f:
                    found[pid] = f.read().replace(b"\0", b" ").decode("utf-8", "replace").strip()
            except OSError:
                pass
        return found


def _show(name):
    if isinstance(name, re.Pattern):
        return "/%s/" % name.pattern
    if callable(name):
        return getattr(name, "__name__", "a test")
    return repr(name)


def extents(acc):
    """The object's box on the screen: x, y, width and height (also by those names)."""
    return acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)


class Popups:
    """Windows that pop up (right-click menus, a calculator): Qt leaves popups out of the application's
    children on the accessibility bus, so they are met through the bus's "showing" events. With `always`
    the events are heard from the start, else only from a mark until the wait that follows it."""

    def __init__(self, j, always=True):
        from gi.repository import GLib
        self.j = j
        self.context = GLib.MainContext.default()
        self.shown = []  # (role, object), in the order they showed
        self.always = always
        self.listening = False
        if always:
            self.listen()

    def listen(self, on=True):
        """Hears the showing events, or no longer (every widget that shows sends one)."""
        if on and not self.listening:
            pyatspi.Registry.registerEventListener(self._event, "object:state-changed:showing")
        elif not on and self.listening:
            self.pump()
            pyatspi.Registry.deregisterEventListener(self._event, "object:state-changed:showing")
        self.listening = on

    def _event(self, event):
        try:
            if event.detail1 == 1 and self.listening:
                self.shown.append((event.source.getRoleName(), event.source))
        except Exception:
            pass  # gone again before it was read

    def pump(self):
        """Takes in the events that came."""
        while self.context.iteration(False):
            pass

    def mark(self):
        """The count of popups shown so far (listening from now on): a later wait looks past it."""
        self.listen()
        self.pump()
        return len(self.shown)


    def wait(self, after, role="popup menu", timeout=WAIT_TIMEOUT, what=None, keep=False):
        """The latest popup of that role shown since the mark, on the screen (a menu with its items)."""
        def latest():
            self.pump()
            for kind, acc in reversed(self.shown[after:]):
                if kind == role and self.j.showing(acc) and \
                        (role != "popup menu" or self.j.find_all("menu item", None, acc)):
                    return acc
            return None
        try:
            return self.j.wait_for(latest, timeout, what or "a %s to pop up" % role)
        finally:
            if not keep and not self.always:
                self.listen(False)

    def menu_of(self, acc, keep=False):
        """Right-clicks the object and returns the menu that opens."""
        at = self.mark()
        self.j.click(acc, 3)
        return self.wait(at, keep=keep)

    def open(self, action, timeout=WAIT_TIMEOUT, what="a menu to open"):
        """Does the action and returns the popup menu it opens."""
        at = self.mark()
        action()
        return self.wait(at, timeout=timeout, what=what)

    def shown_since(self, after, role="popup menu"):
        """The popups of that role that showed since the mark, asked once the user has seen what came before
        (a menu closed, a dialog gone): the client is asked a few questions first, each answered in a later
        turn of its event loop than the one before, and a popup it showed before an answer sent its event
        ahead of the answer on the same connection. No wait: an empty list is the answer."""
        for _ in range(3):
            self.j.active_window()
        self.pump()
        return [acc for kind, acc in self.shown[after:] if kind == role]

    def menus(self):
        """The popup menus heard of, in the order they showed."""
        return [acc for kind, acc in self.shown if kind == "popup menu"]

    def close_all(self):
        """Escape until no menu heard of is left on the screen; they are forgotten then."""
        self.pump()
        first = max(0, len(self.menus()) - 4)
        for _ in range(4):
            self.pump()
            if not any(self.j._safe(lambda: self.j.showing(m), False) for m in self.menus()[first:]):
                self.shown = []
                return
            self.j.key("Escape")
            self.j.wait_for(lambda: True, 0.2)
        self.j.wait_for(lambda: not any(self.j._safe(lambda: self.j.showing(m), False) for m in self.menus()[first:]),
                        what="the menus to close")
        self.shown = []


_a11y_connection = None


def _call_without_reply(acc, interface, method, signature, values):
    """A call on the object over the accessibility bus that asks for no reply and waits for none."""
    global _a11y_connection
    from gi.repository import Gio, GLib
    if _a11y_connection is None:
        session = Gio.DBusConnection.new_for_address_sync(
            os.environ["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        reply = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                  GLib.VariantType.new("(s)"), Gio.DBusCallFlags.NONE, 10000, None)
        _a11y_connection = Gio.DBusConnection.new_for_address_sync(
            reply.unpack()[0],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
    bus_name, path = _address(acc)
    message = Gio.DBusMessage.new_method_call(bus_name, path, interface, method)
    message.set_body(GLib.Variant(signature, values))
    message.set_flags(Gio.DBusMessageFlags.NO_REPLY_EXPECTED)
    _a11y_connection.send_message(message, Gio.DBusSendMessageFlags.NONE)
    _a11y_connection.flush_sync(None)


def _address(acc):
    """The object's bus name and path on the accessibility bus."""
    try:
        bus_name, path = acc.app.bus_name, acc.path
    except AttributeError:
        bus_name = path = None
    if not bus_name or not path:
        raise JourneyError("the accessibility library gives no bus address for %s" % acc)
    return bus_name, path


PROGRAM_ENDED = "Elaborazione richiesta terminata regolarmente.\nNessun codice di errore rilevato."


def program_ended(j, sessions):
    """A host program that ends without a screen of its own: the client says it ended normally, OK closes
    the box, and no session window stays for it (as many as `sessions` before)."""
    box = j.wait_for(lambda: next(iter(j.alerts()), None), what="the box saying the program ended")
    said = [j.text(label) for label in j.find_all("label", None, box)]
    assert PROGRAM_ENDED in said, said
    j.click(j.find("push button", "OK", within=box))
    j.wait_for(lambda: not j.alerts(), what="the box to close")
    j.wait_for(lambda: len(j.sessions()) == sessions, what="no session window left for the ended program")


def process_states():
    """Each process of the machine as (pid, the fields of its /proc stat after its name: state, ppid, ...)."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        if len(fields) > 3:
            yield int(entry), fields


def client_pid(j):
    """The client's process among those scripts/run started."""
    for pid, command in j.run_processes().items():
        if os.path.basename(command.split(" ", 1)[0]) == "kestrav400":
            return pid
    raise JourneyError("no client process among %s" % j.run_processes())


def resident_bytes(pid):
    """The process's resident memory, from the kernel's account of it."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    return 0


def running(pid):
    """Whether the process is there and not yet ended (a zombie has ended)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def offers_keys(j, keys_bar, *captions):
    """The keys bar shows a button for each caption ("F3=Fine"), with whatever blanks the bar puts before its
    equals sign."""
    for caption in captions:
        key, text = caption.split("=", 1)
        j.find("push button", re.compile(r"^%s *=%s$" % (re.escape(key), re.escape(text))), within=keys_bar)


def caption_room(j, button):
    """The pixels between the end of a button's caption and its right edge: a caption cut to the button runs
    on to its edge."""
    x, y, width, height = extents(button)
    rows = j.pixels(x + 3, y + 3, width - 6, height - 6)
    inked = [c for c in range(width - 6) if any(sum(row[c]) < 300 for row in rows)]
    assert inked, "the button %r shows no caption" % button.name
    return width - 6 - 1 - inked[-1]


def cut_captions(j, bar_name, room=8):
    """The shown buttons of the tool bar whose captions run on to within `room` pixels of their edge (cut), each
    told with the pixels left."""
    bar = j.find("tool bar", bar_name)
    buttons = [b for b in j.find_all("push button", None, bar) if b.name and extents(b).width > 0]
    assert buttons, "no button on the %s" % bar_name
    left = [(b.name, caption_room(j, b)) for b in buttons]
    return ["%r ends %d pixels from its edge" % (name, pixels) for name, pixels in left if pixels < room]


COMMAND_STARTED = "Comando interattivo lanciato correttamente."


def command_started(j):
    """The host's box saying that a command it runs in a job of its own has started: OK closes it."""
    box = j.find("alert")
    j.find("label", COMMAND_STARTED, within=box)
    j.click(j.find("push button", "OK", within=box))
    j.gone("alert")


def drag_via_onto(j, start, away, find, steps=12, pause=0.03):
    """A drag from the point `start` that first goes to the point `away` (out of what it started on, where
    the drag offers what it carries), then onto the object `find()` answers from there (a target the drag
    brings, such as a bar's button), and drops on it. Answers the target."""
    (x0, y0), (xa, ya) = start, away
    j.move_to(x0, y0)
    j.xdotool("mousedown", "1")
    try:
        for i in range(1, steps + 1):
            j.xdotool("mousemove", str(x0 + (xa - x0) * i // steps), str(y0 + (ya - y0) * i // steps))
            time.sleep(pause)  # pacing, not waiting: the toolkit reads the moves as a drag
        target = find()
        x1, y1 = j.centre(target)
        for i in range(1, steps // 2 + 1):
            j.xdotool("mousemove", str(xa + (x1 - xa) * i // (steps // 2)), str(ya + (y1 - ya) * i // (steps // 2)))
            time.sleep(pause)
        # A few small moves over the target: the toolkit hears where the drag is before the release.
        for dx in (2, -2, 1):
            j.xdotool("mousemove", str(x1 + dx), str(y1))
            time.sleep(0.1)
    finally:
        j.xdotool("mouseup", "1")
    return target
