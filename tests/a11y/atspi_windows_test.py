#!/usr/bin/python3
"""Every window of the Linux menu as a screen reader sees it, and by keyboard.

Runs the menu (build/app/veridon) on freshly mastered sample CDs under Xvfb
with openbox, with an AT-SPI bus in a D-Bus session of the test's own, and
reads the accessibility tree over pyatspi: each control's role, name and
focusability against the one table below, then walks every window with the
keyboard (xdotool: Tab, Shift+Tab, Enter, Escape, typing) and follows the
focus over AT-SPI, and the focus events a screen reader is told of. Four
runs: a good CD (main window, both result windows, the Help link), a CD
without its control file (the progress window stays up), a CD with one
altered file (the defective-CD alert), and the good CD at 200 % (the main
window shrunk to fit the screen, the booklet menu at its button).

Usage: atspi_windows_test.py BUILD_DIR   (exit 0: passed, 1: failed, 77: skipped)
VERIDON_A11Y_DISPLAY: the first X display number to try (default 300).
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

GLib = None  # set once pyatspi is there: its events arrive through GLib's main loop

SKIP = 77

# The one table: role, name and focusability of each control of every window,
# in the tree's order. A name ending in "*" is a prefix of the name.
MAIN = [
    ("panel", "", False),
    ("image", "", False),
    ("label", "Contents", False),
    ("label", "June 2009", False),
    ("push button", "Install Adobe Reader", True),
    ("push button", "Install CD on Hard Disk", True),
    ("push button", "CD Contents", True),
    ("push button", "Introduction", True),
    ("push button", "Print Order Form", True),
    ("label", "Proclamations of Kalvenor", False),
    ("push button", "All Translated Proclamations", True),
    ("label", "Theme Booklets", False),
    ("push button", "Index of Theme Booklets", True),
    ("push button", "Theme Booklets", True),
    ("push button", "Close", True),
    ("label", "Search Theme Booklets", False),
    ("text", "Search Theme Booklets", True),
    ("push button", "Search theme booklets", True),
    ("label", "Search Full Text:", False),
    ("text", "Search Full Text", True),
    ("push button", "Search full text", True),
    ("label", "Open Proclamation", False),
    ("text", "Open Proclamation", True),
    ("push button", "Open proclamation", True),
    ("push button", "Print proclamation", True),
    ("link", "Help", True),
]
THEMES = [
    ("label", "Search Theme Booklets", False),
    ("label", "Your search for 'grace' yielded*", False),
    ("label", "Description of Theme Booklets", False),
    ("text", "Description of Theme Booklets", True),
    ("label", "matching proclamations", False),
    ("list", "Theme booklets found", True),
    ("list", "matching proclamations", True),
    ("push button", "Close", True),
    ("push button", "Open", True),
    ("push button", "Print", True),
]
FULLTEXT = [
    ("label", "Full Text Search", False),
    ("label", "Your search for 'grace' yielded*", False),
    ("list", "Proclamations found", True),
    ("push button", "Open", True),
    ("push button", "Print", True),
    ("push button", "Close", True),
]
STATUS = [
    ("filler", "", False),
    ("label", "", False),
    ("progress bar", "Checking for genuine CD....", False),
]
DEFECTIVE = [
    ("label", "This CD is defective!", False),
    ("image", "", False),
    ("label", "This CD is defective or has been tampered with.*", False),
    ("label", "To print the order form you need*", False),
    ("push button", "Install Adobe Reader", True),
    ("push button", "Print Order Form", True),
    ("push button", "Close Window", True),
]
# The main window's tab order from the proclamation field, round once.
MAIN_TABS = ["Open proclamation", "Print proclamation", "Help", "Install Adobe Reader", "CD Contents",
             "Introduction", "Print Order Form", "All Translated Proclamations", "Index of Theme Booklets",
             "Theme Booklets", "Close", "Search Theme Booklets", "Search theme booklets", "Search Full Text",
             "Search full text", "Open Proclamation"]

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what, flush=True)
    return condition


def wait_for(condition, what, seconds=20):
    """Polls condition until it gives a true value or the deadline passes."""
    deadline = time.monotonic() + seconds
    while True:
        # The AT-SPI events that arrived meanwhile (Desktop.focus_events).
        while GLib is not None and GLib.MainContext.default().iteration(False):
            pass
        try:
            value = condition()
        except Exception:  # an object that went away while being read
            value = None
        if value:
            return value
        if time.monotonic() > deadline:
            check(False, "timed out waiting for " + what)
            return None
        time.sleep(0.05)


class Desktop:
    def __init__(self, pyatspi):
        self.pyatspi = pyatspi
        # What a screen reader is told as the focus moves: (role, name, role
        # of the parent, name of the parent) of each object that took it.
        self.focus_events = []
        pyatspi.Registry.registerEventListener(self.on_focus, "object:state-changed:focused")

    def on_focus(self, event):
        if not event.detail1:
            return
        try:
            acc = event.source
            parent = acc.parent
            self.focus_events.append((acc.getRoleName(), acc.name, parent.getRoleName() if parent else "",
                                      parent.name if parent else ""))
        except Exception:  # gone while being read
            pass

    def told_focus(self, role, name):
        """Whether a screen reader was told that `name` (a `role`) has the focus: the object itself,
        or a line of it, took the focus last."""
        if not self.focus_events:
            return False
        got = self.focus_events[-1]
        return got[:2] == (role, name) or (got[0] == "list item" and got[2:] == (role, name))

    def app(self):
        for app in self.pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "Veridon":
                return app
        return None

    def window(self, role, name):
        app = self.app()
        if app is None:
            return None
        for w in app:
            if w is not None and w.getRoleName() == role and w.name == name and self.showing(w):
                return w
        return None

    def showing(self, acc):
        return acc.getState().contains(self.pyatspi.STATE_SHOWING)

    def controls(self, window):
        """The window's descendants in the tree's order (depth first)."""
        found = []

        def walk(acc):
            for child in acc:
                if child is None:
                    continue
                found.append(child)
                if child.getRoleName() not in ("list", "text"):  # not their items
                    walk(child)
        walk(window)
        return found

    def focused(self):
        app = self.app()
        if app is None:
            return None
        for w in app:
            if w is None:
                continue
            for c in self.controls(w):
                if c.getState().contains(self.pyatspi.STATE_FOCUSED):
                    return c
        return None

    def focused_name(self):
        f = self.focused()
        return f.name if f is not None else None

    def selected_line(self, acc):
        """The text of the selected line of a list, or None."""
        for i in range(acc.childCount):
            item = acc.getChildAtIndex(i)
            if item is not None and item.getState().contains(self.pyatspi.STATE_SELECTED):
                return item.name
        return None


def check_window(desk, window, expected, title):
    got = []
    for c in desk.controls(window):
        focusable = c.getState().contains(desk.pyatspi.STATE_FOCUSABLE)
        got.append((c.getRoleName(), c.name, focusable))
    check(len(got) == len(expected), "%s: %d controls, expected %d: %s" % (title, len(got), len(expected), got))
    for (role, name, focusable), want in zip(got, expected):
        wrole, wname, wfocusable = want
        same = name.startswith(wname[:-1]) if wname.endswith("*") else name == wname
        check(role == wrole and same and focusable == wfocusable,
              "%s: %r, expected %r" % (title, (role, name, focusable), want))


class Session:
    """Xvfb, openbox, the AT-SPI bus and the menu, on one display."""

    def __init__(self, work, build):
        self.work = work
        self.build = build
        self.procs = []
        self.display = None

    def start_display(self):
        first = int(os.environ.get("VERIDON_A11Y_DISPLAY", "300"))
        for n in range(first, first + 80):
            if not os.path.exists("/tmp/.X%d-lock" % n) and not os.path.exists("/tmp/.X11-unix/X%d" % n):
                self.display = ":%d" % n
                break
        os.environ["DISPLAY"] = self.display
        self.spawn(["Xvfb", self.display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"])
        wait_for(lambda: subprocess.run(["xdpyinfo"], capture_output=True).returncode == 0, "Xvfb")
        self.spawn(["openbox"])
        wait_for(lambda: b"window id" in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                                        capture_output=True).stdout, "openbox")
        self.spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])

    def spawn(self, argv, **kw):
        p = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)
        self.procs.append(p)
        return p

    def start_menu(self, cd, **extra_env):
        env = dict(os.environ)
        # The shell's verbs land in a stand-in that writes down what it was asked.
        env["PATH"] = os.path.join(self.work, "bin") + ":" + env["PATH"]
        env.update(QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1", **extra_env)
        # Under AddressSanitizer (scripts/asan), strict string checks stop the
        # menu inside libxkbcommon-x11, which hands strndup a counted string
        # with no NUL after it; the X keyboard map is third-party, the checks
        # on the menu's own code stay.
        if "ASAN_OPTIONS" in env:
            env["ASAN_OPTIONS"] = env["ASAN_OPTIONS"].replace("strict_string_checks=1", "strict_string_checks=0")
        return self.spawn([os.path.join(self.build, "app", "veridon")], cwd=cd, env=env)

    def stop(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "30", *keys], check=True)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "30", text], check=True)


def opened(work):
    path = os.path.join(work, "opened")
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [line.strip() for line in f if line.strip()]


def tab_walk(desk, names, title, back=False):
    for name in names:
        key("shift+Tab" if back else "Tab")
        wait_for(lambda n=name: desk.focused_name() == n, "%s: %s after %s" % (title, name, "Shift+Tab" if back else "Tab"))


def tab_to(desk, name):
    for _ in range(20):
        if desk.focused_name() == name:
            return True
        key("Tab")
        wait_for(lambda: desk.focused() is not None, "a focused control")
    return check(desk.focused_name() == name, "Tab reaches " + name)


def good_cd(desk, session, cd):
    menu = session.start_menu(cd)
    main = wait_for(lambda: desk.window("frame", "Veridon"), "the main window")
    if main is None:
        return
    wait_for(lambda: desk.window("frame", "Checking for genuine CD....") is None, "the progress window to go")
    check_window(desk, main, MAIN, "main window")
    wait_for(lambda: desk.focused_name() == "Open Proclamation", "the focus in the proclamation field")
    tab_walk(desk, MAIN_TABS, "main window")
    tab_walk(desk, ["Search full text"], "main window", back=True)

    # The Help link by Enter and by Space.
    tab_to(desk, "Help")
    key("Return")
    wait_for(lambda: any(o.endswith("/09_data/index.html") for o in opened(session.work)), "Help opened by Enter")
    count = len(opened(session.work))
    key("space")
    wait_for(lambda: len(opened(session.work)) > count, "Help opened by Space")

    # The full-text search by keyboard: its window opens on its list, named, with no line selected;
    # Enter there does nothing; the first Down selects the first line, and Enter opens it.
    tab_to(desk, "Search Full Text")
    key("ctrl+a")
    type_text("grace")
    key("Return")
    dialog = wait_for(lambda: desk.window("dialog", "Search Result"), "the full-text result window")
    if dialog is not None:
        check_window(desk, dialog, FULLTEXT, "full-text window")
        lst = wait_for(lambda: desk.focused() if desk.focused_name() == "Proclamations found" else None,
                       "the focus in the result list")
        wait_for(lambda: desk.told_focus("list", "Proclamations found"), "the list's name told as it takes the focus")
        first = lst.getChildAtIndex(0).name if lst is not None and lst.childCount > 0 else None
        check(first is not None and desk.selected_line(lst) is None, "no result line selected as the window opens")
        count = len(opened(session.work))
        key("Return")
        key("Down")
        wait_for(lambda: desk.selected_line(lst) == first, "Down selects the first line")
        wait_for(lambda: desk.focus_events[-1][:2] == ("list item", first), "the first line told as focused")
        check(len(opened(session.work)) == count, "Enter with no line selected opens nothing")
        tab_walk(desk, ["Open", "Print", "Close", "Proclamations found"], "full-text window")
        key("Return")
        number = (first or "").split(" ")[0]
        wait_for(lambda: len(opened(session.work)) > count and opened(session.work)[-1].endswith(number + ".html"),
                 "Enter on the first line opens its page")
        check(len(opened(session.work)) == count + 1, "one page opened by the two Enters")
        key("Escape")
        wait_for(lambda: desk.window("dialog", "Search Result") is None, "Escape closes the full-text window")
        wait_for(lambda: desk.focused_name() == "Search Full Text", "the focus back in the full-text field")

    # The theme search: its window opens on the booklets with none selected and nothing shown; Down selects
    # the first and shows it; Tab into its proclamations selects none, Down the first, Enter opens it.
    tab_to(desk, "Search Theme Booklets")
    key("ctrl+a")
    type_text("grace")
    key("Return")
    dialog = wait_for(lambda: desk.window("dialog", "Search Result"), "the theme result window")
    if dialog is not None:
        check_window(desk, dialog, THEMES, "theme window")
        booklets = wait_for(lambda: desk.focused() if desk.focused_name() == "Theme booklets found" else None,
                            "the focus in the booklets")
        wait_for(lambda: desk.told_focus("list", "Theme booklets found"),
                 "the booklets' name told as they take the focus")
        lists = {c.name: c for c in desk.controls(dialog) if c.getRoleName() in ("list", "text")}
        description = lists.get("Description of Theme Booklets")
        proclamations = lists.get("matching proclamations")
        first = booklets.getChildAtIndex(0).name if booklets is not None and booklets.childCount > 0 else None
        check(first is not None and desk.selected_line(booklets) is None, "no booklet selected as the window opens")
        check(description is not None and description.queryText().getText(0, -1) == "",
              "no description shown as the window opens")
        check(proclamations is not None and proclamations.childCount == 0,
              "no proclamations listed as the window opens")
        key("Down")
        wait_for(lambda: desk.selected_line(booklets) == first, "Down selects the first booklet")
        wait_for(lambda: description.queryText().getText(0, -1) != "", "the first booklet's description shown")
        wait_for(lambda: proclamations.childCount > 0, "the first booklet's proclamations listed")
        tab_walk(desk, ["Description of Theme Booklets", "matching proclamations"], "theme window")
        check(desk.selected_line(proclamations) is None, "Tab into the proclamations selects none")
        count = len(opened(session.work))
        line = proclamations.getChildAtIndex(0).name
        key("Return")
        key("Down")
        wait_for(lambda: desk.selected_line(proclamations) == line, "Down selects the first proclamation")
        check(len(opened(session.work)) == count, "Enter with no proclamation selected opens nothing")
        key("Return")
        number = (line or "").split(" ")[0]
        wait_for(lambda: len(opened(session.work)) > count and opened(session.work)[-1].endswith(number + ".html"),
                 "Enter on a proclamation opens its page")
        check(len(opened(session.work)) == count + 1, "one page opened by the two Enters")
        tab_walk(desk, ["Open", "Print", "Close", "Theme booklets found"], "theme window")
        check(desk.selected_line(booklets) == first, "the booklet stays selected")
        tab_walk(desk, ["Close"], "theme window", back=True)
        key("Escape")
        wait_for(lambda: desk.window("dialog", "Search Result") is None, "Escape closes the theme window")

    # Close by keyboard ends the program.
    tab_to(desk, "Close")
    key("Return")
    wait_for(lambda: menu.poll() is not None, "Close ends the program")


def without_control_file(desk, session, cd):
    menu = session.start_menu(cd)
    status = wait_for(lambda: desk.window("frame", "Checking for genuine CD...."), "the progress window")
    if status is not None:
        check_window(desk, status, STATUS, "progress window")
        bar = [c for c in desk.controls(status) if c.getRoleName() == "progress bar"]
        if check(len(bar) == 1, "one progress bar"):
            value = bar[0].queryValue()
            check((value.minimumValue, value.currentValue, value.maximumValue) == (0, 0, 100),
                  "the progress bar from 0 to 100 at 0: %s" % ((value.minimumValue, value.currentValue,
                                                                value.maximumValue),))
        main = desk.window("frame", "Veridon")
        check(main is not None, "the main window beside it")
        check(not status.getState().contains(desk.pyatspi.STATE_ACTIVE), "the progress window never active")
    menu.terminate()
    menu.wait(10)


def altered_cd(desk, session, cd):
    menu = session.start_menu(cd)
    alert = wait_for(lambda: desk.window("alert", "CD defective"), "the defective-CD alert")
    if alert is None:
        return
    check(alert.description.startswith("This CD is defective or has been tampered with."),
          "the alert's description is its message: %r" % alert.description[:60])
    check_window(desk, alert, DEFECTIVE, "defective-CD window")
    wait_for(lambda: desk.focused_name() == "Close Window", "the focus on Close Window")
    tab_walk(desk, ["Print Order Form", "Install Adobe Reader", "Close Window"], "defective-CD window")
    tab_walk(desk, ["Install Adobe Reader", "Print Order Form"], "defective-CD window", back=True)
    count = len(opened(session.work))
    key("Return")
    wait_for(lambda: len(opened(session.work)) > count and opened(session.work)[-1].endswith("OrderFormLetter.en.pdf"),
             "Enter on Print Order Form opens the form")
    key("shift+Tab")
    wait_for(lambda: desk.focused_name() == "Close Window", "Shift+Tab round to Close Window")
    key("Return")
    wait_for(lambda: menu.poll() is not None, "Close Window ends the program")


def windows_of(pid):
    """The visible X windows of a process: id to (x, y, width, height) on the screen, in device pixels."""
    found = {}
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], capture_output=True, text=True)
    for wid in ids.stdout.split():
        got = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], capture_output=True, text=True).stdout
        values = dict(line.split("=", 1) for line in got.split() if "=" in line)
        if all(k in values for k in ("X", "Y", "WIDTH", "HEIGHT")):
            found[wid] = tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
    return found


def scaled_main_window(desk, session, cd):
    """At 200 % the 1024 x 768 screen is 512 x 384: the main window is shrunk to fit it, and the booklet
    menu opens at its button as drawn there, just below the button's lower-left corner."""
    menu = session.start_menu(cd, QT_SCALE_FACTOR="2")
    main = wait_for(lambda: desk.window("frame", "Veridon"), "the main window at 200 %")
    if main is None:
        return
    wait_for(lambda: desk.window("frame", "Checking for genuine CD....") is None, "the progress window to go")
    wait_for(lambda: desk.focused_name() == "Open Proclamation", "the focus in the proclamation field")
    frame = main.queryComponent().getExtents(desk.pyatspi.DESKTOP_COORDS)
    scale = frame.width / 579.0
    check(scale < 1, "the main window shrunk to fit: %d logical pixels wide" % frame.width)
    buttons = [c for c in desk.controls(main) if c.getRoleName() == "push button" and c.name == "Theme Booklets"]
    if not check(len(buttons) == 1, "one Theme Booklets button"):
        return
    button = buttons[0].queryComponent().getExtents(desk.pyatspi.DESKTOP_COORDS)
    before = windows_of(menu.pid)
    # The device pixels of a logical one, from the main window's X window.
    ratio = max(w for (_, _, w, _) in before.values()) / frame.width
    tab_to(desk, "Theme Booklets")
    key("space")
    popup = wait_for(lambda: [g for wid, g in windows_of(menu.pid).items() if wid not in before], "the booklet menu")
    if popup:
        x, y, width, _ = (v / ratio for v in popup[0])
        check(abs(y - (button.y + button.height - 2 * scale)) <= 2,
              "the booklet menu's top at %.0f, 2 scaled pixels above the bottom of the button (%d to %d)"
              % (y, button.y, button.y + button.height))
        # Unless the screen's right edge pushed it left, its left edge is 8 scaled pixels into the button.
        if x + width < 1024 / ratio - 1:
            check(abs(x - (button.x + 8 * scale)) <= 2, "the booklet menu's left edge at %.0f, the button's at %d"
                  % (x, button.x))
        key("Escape")
    menu.terminate()
    menu.wait(10)


def master(tool, work):
    subprocess.run([tool, "keygen", os.path.join(work, "key.pem")], check=True, capture_output=True)
    subprocess.run([tool, "sample", os.path.join(work, "src"), "--proclamations", "40"], check=True,
                   capture_output=True)
    cd = os.path.join(work, "cd")
    subprocess.run([tool, "master", os.path.join(work, "src"), cd, "--key", os.path.join(work, "key.pem")],
                   check=True, capture_output=True)
    bare = os.path.join(work, "no-control-cd")
    shutil.copytree(cd, bare)
    os.remove(os.path.join(bare, "registry.sig"))
    altered = os.path.join(work, "altered-cd")
    shutil.copytree(cd, altered)
    with open(os.path.join(altered, "02_Contents", "Content.pdf"), "ab") as f:
        f.write(b"altered")
    return cd, bare, altered


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    build = os.path.abspath(sys.argv[1])
    # A D-Bus session of the test's own, so that its AT-SPI bus sees only this menu.
    if os.environ.get("VERIDON_A11Y_SESSION") != "1":
        if shutil.which("dbus-run-session") is None:
            print("skipped: no dbus-run-session")
            return SKIP
        env = dict(os.environ, VERIDON_A11Y_SESSION="1")
        return subprocess.run(["dbus-run-session", "--", sys.executable, os.path.abspath(__file__), build],
                              env=env).returncode
    try:
        import pyatspi
        from gi.repository import GLib as glib
    except ImportError:
        print("skipped: no pyatspi (python3-pyatspi)")
        return SKIP
    global GLib
    GLib = glib
    for tool in ("Xvfb", "openbox", "xdotool", "xdpyinfo", "xprop"):
        if shutil.which(tool) is None:
            print("skipped: no " + tool)
            return SKIP
    # A build of the tests alone (scripts/tsan) has neither the menu nor the tool that masters its discs.
    for program in (os.path.join(build, "tools", "veridon-cd"), os.path.join(build, "app", "veridon")):
        if not os.path.exists(program):
            print("skipped: no " + program + " in this build")
            return SKIP

    work = tempfile.mkdtemp(prefix="veridon-a11y-")
    session = Session(work, build)
    try:
        os.mkdir(os.path.join(work, "bin"))
        stand_in = os.path.join(work, "bin", "xdg-open")
        with open(stand_in, "w") as f:
            f.write('#!/bin/sh\necho "$1" >>"%s"\n' % os.path.join(work, "opened"))
        os.chmod(stand_in, 0o755)
        cd, bare, altered = master(os.path.join(build, "tools", "veridon-cd"), work)
        session.start_display()
        desk = Desktop(pyatspi)
        for run in (good_cd, without_control_file, altered_cd, scaled_main_window):
            print("run:", run.__name__, flush=True)
            run(desk, session, {good_cd: cd, without_control_file: bare, altered_cd: altered,
                                scaled_main_window: cd}[run])
    finally:
        session.stop()
        shutil.rmtree(work, ignore_errors=True)
    print("atspi_windows_test: " + ("%d checks failed" % len(failures) if failures else "every check passed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
