"""Host text that looks like markup stays text, and a question the host's answer raises waits for a deliberate
answer (scenario hosttext): the customer number's label holds <b> and <img src=/dev/zero>; the tip of a
refused key names the field by it as written, and the client neither reads the picture nor grows. Enter brings
the list with the host's question to run a program; letters typed at it answer nothing, Alt+S runs it. Enter on
the list answers a program error whose question to show the job log has No as its default. At the end
SIGTERM ends the client promptly."""

import os
import re
import signal

import kvjourney

ENTER_AID = "F1"
LABEL = "<b>Codice</b> <img src=/dev/zero>"
TIP = "Il valore del campo %s non \u00e8 valido." % LABEL
RAN = "kvjourney-ran"
MEMORY_BOUND = 1 << 30
SIGTERM_BOUND = 5.0


def focused_name(j):
    focus = j.focused()
    return (focus.getRoleName(), focus.name) if focus is not None else None


with kvjourney.Journey("hosttext", scenario="hosttext", opener=True) as j:
    session = j.find("frame", re.compile(r"^KESTRAV400 Session"), within=j.main_window)
    pid = kvjourney.client_pid(j)

    with j.step("the customer number's label shows the display file's <b> and <img src=/dev/zero> as written"):
        j.find("label", LABEL + " . :", within=session)

    with j.step("a letter typed at the end of the customer number is refused, and its tip names the field by "
                "its label as written"):
        number = j.field_of(session, LABEL + " . :")
        j.click(number)
        j.wait_for(lambda: j.focused() is not None and kvjourney.extents(j.focused()) == kvjourney.extents(number),
                   what="the cursor in the customer number")
        j.key("End")
        j.type("x")
        j.find("tool tip", TIP)
        assert "x" not in j.text(number), j.text(number)

    with j.step("Enter brings the customer list and the host's question to run xdg-open kvjourney-ran, No "
                "the default"):
        j.send("Return", "KVENTRY", ENTER_AID)
        alert = j.wait_for(lambda: next(iter(j.alerts()), None), what="the host's question")
        j.find("label", re.compile(r"eseguire il programma:.*xdg-open.*%s" % RAN, re.S), within=alert)
        j.find("push button", "S\u00ec", within=alert)
        j.wait_for(lambda: focused_name(j) == ("push button", "No"), what="the focus on No")

    with j.step("s, S and y typed at the question answer nothing: it stays, nothing runs, and Tab then "
                "reaches S\u00ec"):
        j.type("sSy")
        # Tab after the letters: once its effect shows, the letters before it were handled.
        j.key("Tab")
        j.wait_for(lambda: focused_name(j) == ("push button", "S\u00ec"), what="the focus on S\u00ec")
        assert j.showing(alert), "the question closed"
        assert j.opened() == [], j.opened()

    with j.step("Alt+S answers S\u00ec: the program runs, once"):
        j.key("alt+s")
        j.wait_for(lambda: j.opened() == [RAN], what="xdg-open to run with %s" % RAN)
        j.wait_for(lambda: not j.alerts(), what="the question to close")
        j.find("table", within=session)
        assert j.opened() == [RAN], j.opened()

    with j.step("Enter on the list brings the host's program error and its question to show the job log, No the "
                "default: Enter answers No and the host is asked for no job log"):
        # The demo's gateway is older than those whose client shows the job log unasked: the client asks.
        mark = j.mark()
        j.send("Return", "KVLISTCTL", ENTER_AID)
        alert = j.wait_for(lambda: next(iter(j.alerts()), None), what="the question to show the job log")
        j.find("label", re.compile(r"^Errore CPF9801\nPremere SI per ottenere il log del lavoro\.$"), within=alert)
        j.wait_for(lambda: focused_name(j) == ("push button", "No"), what="the focus on No")
        j.key("Return")
        j.wait_for(lambda: not j.alerts(), what="the question to close")
        # The client answers the screen reader once the answer has been acted on: by then any job log was asked.
        j.find("table", within=session)
        assert not j.gateway_requests("DSPJOBLOG", mark), "the host was asked for the job log"

    with j.step("after the tip and the question the client holds under 1 GiB of memory"):
        resident = kvjourney.resident_bytes(pid)
        assert resident < MEMORY_BOUND, "the client holds %d MiB" % (resident >> 20)

    with j.step("SIGTERM ends the client within 5 s"):
        os.kill(pid, signal.SIGTERM)
        j.client_exit = "ending"
        j.wait_for(lambda: not kvjourney.running(pid), timeout=SIGTERM_BOUND, what="the client to end after SIGTERM")
        j.wait_client_end()
