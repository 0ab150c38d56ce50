"""Closing: the main window asks before it closes over an open session; declining keeps everything,
confirming ends the host job, the client and, with it, the gateway."""

import os
import re

import kvjourney

JOB_KEY = "A1B2C3D4E5F6G7H8I9"  # the demo job's K18, as the host gave it at the start
CANCEL = re.compile(r"^(Annulla|Cancel)$")
BARS = ("ToolBar", "FKeysBarPosition", "OptionsBarPosition", "ServicesCommandsBarPosition")


def bar_layout(j):
    """The bars' places the client keeps in the user's settings."""
    found = {}
    for folder, _, files in os.walk(j.home):
        for name in files:
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                for line in f:
                    key, _, value = line.rstrip("\n").partition("=")
                    if key in BARS:
                        found[key] = value
    return found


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
        layout_before = bar_layout(j)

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

    with j.step("Ctrl+F6 brings the other session window to the front; the host gets no F6"):
        mark = j.mark()
        j.key("ctrl+F6")
        j.wait_for(lambda: in_front(second) and not in_front(session), what="the second session window in front")
        j.key("ctrl+F6")
        j.wait_for(lambda: in_front(session) and not in_front(second), what="the first session window in front")
        sent = [e for e in j.gateway_requests("PROCEED", after=mark)]
        assert not sent, [(j.head(e, "MSTFMTN"), j.head(e, "DSPAID")) for e in sent]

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
        # The question is modal: the item's action returns only once it is answered.
        j.press(exit_item)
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
        kept = bar_layout(j)
        assert set(kept) == set(BARS), "the settings keep %s, not %s" % (kept, BARS)
        assert kept != layout_before, "the layout in the settings did not change: %s" % kept
