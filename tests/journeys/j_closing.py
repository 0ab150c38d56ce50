"""Closing: the main window asks before it closes over an open session; declining keeps everything,
confirming ends the host job, the client and, with it, the gateway."""

import re

import kvjourney

JOB_KEY = "A1B2C3D4E5F6G7H8I9"  # the demo job's K18, as the host gave it at the start
ENTER_AID, F12_AID = "F1", "3C"
CANCEL = re.compile(r"^(Annulla|Cancel)$")
KEYS_BAR = "Function Keys Bar"
BARS = ("ToolBar", KEYS_BAR, "Options Bar", "Services Commands Bar")


def bar_layout(j):
    """The sides of the main window the bars stand on, as the user sees them: bar -> "left", "right", "top"
    or "bottom" (a hidden bar is left out)."""
    window = kvjourney.extents(j.main_window)
    found = {}
    # The bars are the main window's own children: none is looked for inside the session windows.
    for acc in (j.main_window.getChildAtIndex(i) for i in range(j.main_window.childCount)):
        if acc is not None and acc.getRoleName() == "tool bar" and acc.name in BARS and j.showing(acc):
            bar = acc.name
            box = kvjourney.extents(acc)
            middle_x, middle_y = box.x + box.width // 2, box.y + box.height // 2
            if box.height > box.width:
                found[bar] = "left" if middle_x < window.x + window.width // 2 else "right"
            else:
                found[bar] = "top" if middle_y < window.y + window.height // 2 else "bottom"
    return found


def drag_keys_bar_right(j):
    """Drags the keys bar by its handle (the strip at its head) onto the main window's right side; the
    bars' sides once it docks there."""
    before = bar_layout(j)
    assert before.get(KEYS_BAR) == "left", before
    bar = kvjourney.extents(j.find("tool bar", KEYS_BAR, within=j.main_window))
    window = kvjourney.extents(j.main_window)
    j.drag_points(bar.x + bar.width // 2, bar.y + 4, window.x + window.width - 12,
                  window.y + window.height // 2, steps=24)
    wanted = dict(before, **{KEYS_BAR: "right"})
    return j.wait_for(lambda: (lambda now: now if now == wanted else None)(bar_layout(j)),
                      what=lambda: "the keys bar on the right side, the others where they were (%s)" % bar_layout(j))


def job_pane(j, status):
    """The job the status bar's job pane names, as the user reads it."""
    names = [acc.name for acc in j.find_all("label", re.compile(r"^QPADEV\d{4}\s*$"), status)]
    return names[0].strip() if len(names) == 1 else names


def names_screen(j, status, screen):
    """Waits for the status bar to name the screen's format (the pane refreshed for the window in front), then
    gives the job it names beside it."""
    j.find("label", screen, within=status)
    return job_pane(j, status)


def the_question(j):
    """The warning about closing over a running program, and its dialog."""
    alert = j.find("alert")
    label = j.find("label", re.compile(r"^Attenzione!\nLa chiusura inattesa dell'applicazione"), within=alert)
    assert "Premere OK per forzare la chiusura" in j.text(label), j.text(label)
    return alert


with kvjourney.Journey("closing") as j:
    session = None

    with j.step("the session window is open on the entry screen"):
        session = j.find("frame", re.compile(r"^KESTRAV400 Session"), within=j.main_window)
        j.find("combo box", within=session)

    with j.step("the keys bar dragged by its handle to the window's right side docks there"):
        layout_made = drag_keys_bar_right(j)

    # -- more than one session window -------------------------------------------------------------------------
    menu_bar = j.find("menu bar", within=j.main_window)
    mdi = j.find("layered pane", within=j.main_window)
    second = None

    def in_front(frame):
        return "focused" in j.states(frame) or "active" in j.states(frame)

    with j.step("Finestra > Nuova Applicazione opens the session's program again in a second session window"):
        mark = j.mark()
        j.click(j.find("menu item", "Nuova Applicazione", within=j.open_menu("Finestra", menu_bar=menu_bar)))
        start = j.wait_request("START", after=mark)
        assert "CUSTPGM" in (j.head(start, "CMD") or ""), j.head(start, "CMD")
        j.wait_for(lambda: len(j.sessions(mdi)) == 2, what="two session windows")
        second = next(f for f in j.sessions(mdi) if f != session)
        j.find("combo box", within=second)
        j.wait_for(lambda: in_front(second), what="the new session window in front")

    with j.step("Finestra lists both session windows and brings the one chosen to the front"):
        popup = j.open_menu("Finestra", menu_bar=menu_bar)
        listed = [n for n in j.names("menu item", popup) if re.match(r"^\d+ ", n or "")]
        assert [n.split(" ", 1)[0] for n in listed] == ["1", "2"], listed
        assert all("KESTRAV400 Session" in n for n in listed), listed
        assert "checked" in j.states(j.find("menu item", listed[1], within=popup)), "the second is not ticked"
        j.click(j.find("menu item", listed[0], within=popup))
        j.gone("popup menu", within=menu_bar)
        j.wait_for(lambda: in_front(session) and not in_front(second), what="the first session window in front")

    with j.step("Ctrl+F6 brings the next session window to the front, round the three in the order opened; the "
                "host gets no F6"):
        # A third window, so that the next window and the one before differ. It is the last opened and in
        # front: the next after it is the first.
        j.click(j.find("menu item", "Nuova Applicazione", within=j.open_menu("Finestra", menu_bar=menu_bar)))
        j.wait_for(lambda: len(j.sessions(mdi)) == 3, what="three session windows")
        third = next(f for f in j.sessions(mdi) if f not in (session, second))
        j.find("combo box", within=third)
        j.wait_for(lambda: in_front(third), what="the third session window in front")
        windows = {"first": session, "second": second, "third": third}
        mark = j.mark()
        for name in ("first", "second", "third"):
            j.key("ctrl+F6")
            j.wait_for(lambda: [n for n, f in windows.items() if in_front(f)] == [name],
                       what=lambda: "the %s session window alone in front (in front: %s)"
                       % (name, [n for n, f in windows.items() if in_front(f)]))
        # Enter afterwards reaches the host after anything the keys sent: it is the first the host gets.
        # F12 brings the entry screen back, and F3 ends the third window's program.
        later = j.send("Return", "KVENTRY", ENTER_AID)
        sent = [e for e in j.gateway_log()[mark:] if e["seq"] < later["seq"] and j.action_of(e) == "PROCEED"]
        assert not sent, [(j.head(e, "MSTFMTN"), j.head(e, "DSPAID")) for e in sent]
        j.find("table", within=third)
        j.send("F12", "KVLISTCTL", F12_AID)
        j.gone("table", within=third)
        j.find("combo box", within=third)
        j.key("F3")
        j.wait_for(lambda: len(j.sessions(mdi)) == 2, what="the third session window closed")

    with j.step("Alt+F4 on the main window asks first while the session is open"):
        mark = j.mark()
        j.key("alt+F4")
        alert = the_question(j)
        j.find("push button", "OK", within=alert)
        j.wait_for(lambda: j.active_window() is not None and j.active_window().getRoleName() == "alert",
                   what="the question to be the active window")

    with j.step("the question's buttons read in Italian"):
        j.find("push button", "Annulla", within=alert)

    with j.step("declining keeps the client, its session and the host job"):
        j.click(j.find("push button", CANCEL, within=alert))
        j.gone("alert")
        j.wait_for(lambda: j.active_window() == j.main_window, what="the main window to be active again")
        j.find("combo box", within=session)
        assert not j.gateway_requests("QUIT", after=mark), j.gateway_requests("QUIT", after=mark)

    with j.step("File > Esci asks the same"):
        j.click(j.find("menu item", "File", within=menu_bar))
        exit_item = j.find("menu item", "Esci", within=j.find("popup menu", within=menu_bar))
        j.click(exit_item)
        alert = the_question(j)

    with j.step("confirming ends the host job"):
        j.click(j.find("push button", "OK", within=alert))
        quit_request = j.wait_request("QUIT", after=mark, where=lambda e: e["query"].get("K18") == JOB_KEY)
        assert quit_request["query"].get("KPGM18", "").startswith("123456"), quit_request["query"]
        assert quit_request["status"] == 200, quit_request["status"]

    with j.step("the client ends and the gateway stops with it"):
        status = j.wait_client_end()
        assert status == 0, "scripts/run ended with %d" % status
        left = j.run_processes()
        assert not left, "still running: %s" % left
        j.wait_for(lambda: not j.application_present(), what="the client to leave the desktop")

    with j.step("the bar layout was kept for the next start"):
        j.start_again()
        j.find("combo box", within=j.find("frame", re.compile(r"^KESTRAV400 Session"), within=j.main_window))
        j.wait_for(lambda: bar_layout(j) == layout_made,
                   what=lambda: "the bars where the user left them, %s (they stand %s)" % (layout_made, bar_layout(j)))

    # -- the job the status bar names, with a second session window --------------------------------------------
    # The demo host runs a command started from a field in a job of its own, QPADEV0002; the session windows'
    # own job is QPADEV0001.
    session = j.find("frame", re.compile(r"^KESTRAV400 Session"), within=j.main_window)
    menu_bar = j.find("menu bar", within=j.main_window)
    mdi = j.find("layered pane", within=j.main_window)
    status = j.find("status bar", within=j.main_window)
    services = j.find("tool bar", "Services Commands Bar", within=j.main_window)
    ON_LIST = re.compile(r"^KVLIST")

    with j.step("with a second session window on the customer list, Visualizza cliente in the first starts the "
                "customer's display on the host"):
        j.click(j.find("menu item", "Nuova Applicazione", within=j.open_menu("Finestra", menu_bar=menu_bar)))
        j.wait_for(lambda: len(j.sessions(mdi)) == 2, what="two session windows")
        second = next(f for f in j.sessions(mdi) if f != session)
        j.wait_for(lambda: in_front(second), what="the new session window in front")
        j.find("combo box", within=second)
        j.send("Return", "KVENTRY", ENTER_AID)
        j.find("table", within=second)
        j.key("ctrl+F6")
        j.wait_for(lambda: in_front(session) and not in_front(second), what="the first session window in front")
        j.click(j.field_of(session, re.compile(r"^Codice cliente")))
        mark = j.mark()
        j.click(j.find("push button", "Visualizza cliente", within=services))
        sent = j.wait_request("STARTSEC", after=mark)
        assert j.head(sent, "BATCH") == "YES", j.head(sent, "BATCH")
        kvjourney.command_started(j)

    with j.step("Ctrl+F6 to the second window and back: the status bar names each window's screen and the job "
                "QPADEV0001, not the command's QPADEV0002"):
        j.key("ctrl+F6")
        j.wait_for(lambda: in_front(second) and not in_front(session), what="the second session window in front")
        assert names_screen(j, status, ON_LIST) == "QPADEV0001", job_pane(j, status)
        j.key("ctrl+F6")
        j.wait_for(lambda: in_front(session) and not in_front(second), what="the first session window in front")
        assert names_screen(j, status, "KVENTRY") == "QPADEV0001", job_pane(j, status)

    with j.step("F3 ends the second window's program: its window closes and the status bar names the first "
                "window's screen and job"):
        j.key("ctrl+F6")
        j.wait_for(lambda: in_front(second) and names_screen(j, status, ON_LIST), what="the second window in front")
        mark = j.mark()
        j.key("F3")
        j.wait_request("PROCEED", after=mark, where=lambda e: j.head(e, "DSPAID") == "33")
        j.wait_for(lambda: len(j.sessions(mdi)) == 1, what="the second session window closed")
        j.wait_for(lambda: in_front(session), what="the first session window in front")
        assert names_screen(j, status, "KVENTRY") == "QPADEV0001", job_pane(j, status)

    with j.step("Enter in the first window reaches the host for the window's own job, QPADEV0001"):
        sent = j.send("Return", "KVENTRY", ENTER_AID)
        assert j.head(sent, "JOBNAME") == "QPADEV0001", j.head(sent, "JOBNAME")
        j.find("table", within=session)
        assert names_screen(j, status, ON_LIST) == "QPADEV0001", job_pane(j, status)
