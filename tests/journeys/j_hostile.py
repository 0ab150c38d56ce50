"""A hostile host (scenario hostile) never freezes the client, and nothing it names lands outside the client's
folders: the services commands bar shows the caption Scheda <b>cliente</b> whole; the entry screen's picture field names ../../../../PWNED-BY-HOST.WDF, and the picture comes into
the resource folder alone; the help page of "Codice cliente" holds 40 tables nested in one another, and shows
at once as its text under a word; Enter answers with 100,001 messages, the first over 250,000 characters
long, and the output window lists 500, the first cut, and says the list was cut. The client stays under
1.5 GiB, and SIGTERM sent while it takes in an answer of 400,001 messages (Enter on the list) ends it within
5 s."""

import os
import re
import signal

import kvjourney

ENTER_AID = "F1"
ANSWER_BOUND = 10.0
MEMORY_BOUND = 3 << 29  # 1.5 GiB
SIGTERM_BOUND = 5.0
PICTURE = "PWNED-BY-HOST.WDF"
SHOWN_AS_TEXT = ("Pagina troppo complessa per essere mostrata con la sua formattazione: ne \u00e8 mostrato solo "
                 "il testo.")
CUT_NOTICE = "Elenco dei messaggi troncato: altri 99501 messaggi non sono mostrati."
SHOWN_MESSAGES = 500
MESSAGE_LENGTH = 2048


def files_named(machine, tops, name):
    """Every file of that name below the folders, and in each folder above the machine folder (where
    "../../../../" from the resource folder leads)."""
    found = {os.path.join(folder, name) for top in tops for folder, _, files in os.walk(top) if name in files}
    above = os.path.dirname(machine)
    while True:
        if os.path.exists(os.path.join(above, name)):
            found.add(os.path.join(above, name))
        if above == os.path.dirname(above):
            return sorted(found)
        above = os.path.dirname(above)


def remove_picture(machine, tops):
    """The picture's file taken away wherever a run put it (above the journey's folder too, where a client that
    lets the name out writes it)."""
    for path in files_named(machine, tops, PICTURE):
        os.remove(path)


def output_lines(j, output):
    """The lines of the output window's message page."""
    texts = [j.text(t) for t in j.find_all("text", None, output) if j.text(t).strip()]
    return max((t.split("\n") for t in texts), key=len, default=[])


with kvjourney.Journey("hostile", scenario="hostile") as j:
    session = j.find("frame", re.compile(r"^KESTRAV400 Session"), within=j.main_window)
    pid = kvjourney.client_pid(j)
    # Everything of this run (home, settings, temporary files) lies below the journey's own folder.
    run_folder = os.path.dirname(j.home)

    with j.step("the picture field naming ../../../../PWNED-BY-HOST.WDF gets its file in the resource folder "
                "and nowhere else"):
        # The client's machine folder (the journey's own) and where the picture belongs in it.
        machine = j.machine_folder
        resources = os.path.join(machine, "ZOL Srl", "Kestrav400", "Res")
        tops = [machine, run_folder]
        try:
            j.wait_request(None, where=lambda e: e["path"].endswith("/" + PICTURE) and e["status"] == 200)
            found = j.wait_for(lambda: files_named(machine, tops, PICTURE), what="the picture's file to be written")
            assert found == [os.path.join(resources, PICTURE)], "the picture's file is at %s" % found
        finally:
            remove_picture(machine, tops)

    with j.step("the services commands bar shows the host's caption Scheda <b>cliente</b> whole, as written"):
        services = j.find("tool bar", "Services Commands Bar")
        j.find("push button", "Scheda <b>cliente</b>", within=services)

    with j.step("the help page of Codice cliente, 40 tables nested, shows within 10 s as its text under a "
                "word"):
        field = j.find("text", "Codice cliente", within=session)
        menu = kvjourney.Popups(j, always=False).menu_of(field)
        j.click(j.find("menu item", "Help", within=menu))
        manager = j.find("dialog", "Gestione Help")
        tree = j.find("tree", within=manager)
        j.double_click(j.wait_for(lambda: next(iter(j.find_all("table cell", "Codice cliente", tree)), None),
                                  what="the page Codice cliente in the tree"))
        page = j.find(None, "custno.htm", timeout=ANSWER_BOUND)
        j.wait_for(lambda: j.text(page).split("\n") == [SHOWN_AS_TEXT, "", "Codice cliente",
                                                         "Il codice che identifica il cliente.", "Fine"],
                   timeout=ANSWER_BOUND, what="the page's text under the word")
        j.key("Escape")
        j.gone(None, "custno.htm")
        j.click(j.find("push button", "Annulla", within=manager))
        j.gone("dialog", "Gestione Help")

    with j.step("Enter answers with 100,001 messages: within 10 s the output window lists 500, the first cut, "
                "and says the list was cut"):
        j.send("Return", "KVENTRY", ENTER_AID)
        output = j.find("frame", "Output Window", timeout=ANSWER_BOUND)
        lines = j.wait_for(lambda: (lambda shown: shown if shown and shown[-1].endswith(CUT_NOTICE) else None)(
            output_lines(j, output)), timeout=ANSWER_BOUND, what="the cut list in the output window")
        assert len(lines) == SHOWN_MESSAGES + 1, len(lines)
        first = lines[0].split("Inizio ", 1)[1]
        assert first == "x" * (MESSAGE_LENGTH - len("Inizio ") - 3) + "...", len(first)
        assert all(line.endswith("Cliente aggiornato") for line in lines[1:-1]), lines[1:3]

    with j.step("with the help page and the messages taken in, the client holds under 1.5 GiB of memory"):
        resident = kvjourney.resident_bytes(pid)
        assert resident < MEMORY_BOUND, "the client holds %d MiB" % (resident >> 20)

    with j.step("SIGTERM sent while the client takes in an answer of 400,001 messages ends it within 5 s"):
        mark = j.mark()
        j.key("Return")
        j.wait_request("PROCEED", after=mark)
        os.kill(pid, signal.SIGTERM)
        j.client_exit = "ending"
        j.wait_for(lambda: not kvjourney.running(pid), timeout=SIGTERM_BOUND, what="the client to end after SIGTERM")
        j.wait_client_end()
