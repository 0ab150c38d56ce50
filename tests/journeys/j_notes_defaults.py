"""Software notes and saved defaults: F10 on the entry screen shows the host's two software-change notes one
at a time ("Visto Utente" marks one as read, "Successivo" answers it, then the entry screen comes back);
Alt+Q fills the entry screen from its saved default; "Strumenti" > "Default" > "Gestione Default" lists the
screen's defaults, applied by row or by code and deleted on the host; "Salvataggio Default" on the new-order
screen asks a code and a description and saves its shipping date as a date relative to the day of use."""

import re

import kvjourney

POPUPS = "Popups, links, sessions and dialogs as a user meets them"
ENTRY_TITLE = "Anagrafica clienti - Selezione"
ORDER_TITLE = "Anagrafica clienti - Ordine"
NOTES_TITLE = "ZOL SRL - Notifica Modifiche Software"
MANAGE_TITLE = "Gestione Defaults"
SAVE_TITLE = "Salvataggio Defaults"
DATES_TITLE = "Impostazioni campi data"
F6_AID, F10_AID = "36", "3A"
ENTRY_KEY = "CUSTDSPF  ENTRY"


# -- helpers this journey needs beyond the runner's ---------------------------------------------------------

def menu_item(j, *path):
    """Opens the main menu's path with clicks and gives its last item (not yet chosen)."""
    within = j.find("menu bar", within=j.main_window)
    for name in path[:-1]:
        item = j.find("menu item", name, within=within)
        j.click(item)
        within = j.find("popup menu", within=item)
    return j.find("menu item", path[-1], within=within)


def windows(j, title):
    """The client's showing top-level windows of that title (dialogs are the application's children)."""
    found = []
    for i in range(j.app.childCount):
        child = j.app.getChildAtIndex(i)
        if child is not None and child.name == title and j.showing(child):
            found.append(child)
    return found


def window(j, title, holding=None, timeout=kvjourney.WAIT_TIMEOUT):
    """Waits for the top-level window of that title (the one holding a panel of that name)."""
    return j.wait_for(lambda: next((w for w in windows(j, title)
                                    if holding is None or j.find_all("panel", holding, w)), None),
                      timeout, "the window %r" % title)


def type_into(j, field, text):
    """A click in the field, and once its cursor shows there (the dialog just opened may take the click
    to become the active window), the text typed."""
    j.click(field)
    j.wait_for(lambda: (lambda f: f is not None and kvjourney.extents(f) == kvjourney.extents(field))(j.focused()),
               what="the cursor in %s" % j.describe(field))
    j.type(text)


def window_gone(j, title, timeout=kvjourney.WAIT_TIMEOUT):
    j.wait_for(lambda: not windows(j, title), timeout, "the window %r to close" % title)


def number(text):
    digits = (text or "").strip()
    return int(digits) if digits.isdigit() else None


def the_note(j, release, sector, date):
    dialog = window(j, NOTES_TITLE)
    j.wait_text(lambda: j.field_of(dialog, "Riferimento rilascio"), release, "the note's release")
    j.wait_text(lambda: j.field_of(dialog, "Settore"), sector, "the note's sector")
    j.wait_text(lambda: j.field_of(dialog, "Data"), date, "the note's date")
    return dialog


def title_band(j, panel):
    """What the note's panel shows where its title is painted, beside the icon and above the text."""
    e = kvjourney.extents(panel)
    return j.pixels(e.x + 55, e.y + 38, max(e.width - 70, 1), 30)


def shows_anywhere(j, within, text):
    return any(text in (a.name or "") or text in (a.description or "") or text in (j._safe(lambda: j.text(a), "") or "")
               for a in j.find_all(None, None, within))


with kvjourney.Journey("notes_defaults") as j:
    session = j.find("frame", re.compile(r"^KESTRAV400 Session"), within=j.main_window)
    j.find("label", ENTRY_TITLE, within=session)
    customer = lambda: j.field_of(session, "Codice cliente . . . :")
    name = lambda: j.field_of(session, "Ragione sociale . . :")
    j.wait_for(lambda: j.focused() is not None and kvjourney.extents(j.focused()) == kvjourney.extents(customer()),
               what="the focus in the customer number")

    def clear_name():
        j.click(name())
        j.key("End", "shift+Home", "BackSpace")
        j.wait_text(name, "", "an empty customer name")

    # -- the software-change notes ---------------------------------------------------------------------------
    with j.step("F10 shows the first software-change note: its release, sector and date"):
        j.send("F10", "KVENTRY", F10_AID)
        note = the_note(j, "REL 2024.01", "Vendite", "15/01/2024")
        j.find("check box", "Visto Utente", within=note)
        j.find("push button", "Successivo", within=note)
        j.wait_for(lambda: j.active_window() is not None and j.active_window().name == NOTES_TITLE,
                   what="the note to be the active window")

    with j.step("the first note's title and text are there to read"):
        j.wait_for(lambda: shows_anywhere(j, note, "Nuova gestione degli sconti in fattura")
                   and shows_anywhere(j, note, "lo sconto di riga"), what="the note's title and text")
        first_title = title_band(j, j.find("panel", re.compile(r"^Nuova gestione degli sconti in fattura"), within=note))
        assert any(sum(p) < 300 for row in first_title for p in row), "no title painted"

    with j.step("Visto Utente and Successivo answer the note as read; the second note comes"):
        seen = j.find("check box", "Visto Utente", within=note)
        j.click(seen)
        j.wait_for(lambda: "checked" in j.states(seen), what="Visto Utente ticked")
        mark = j.mark()
        j.click(j.find("push button", "Successivo", within=note))
        answer = j.wait_request("PROCEED", after=mark)
        assert (j.head(answer, "KPGM18"), j.head(answer, "MSTFMTN")) == ("123456RSWNOTE00001", "KVT1CTL"), \
            (j.head(answer, "KPGM18"), j.head(answer, "MSTFMTN"))
        assert j.sent_field(answer, "VVXSTCON") == "V", j.sent_field(answer, "VVXSTCON")
        note = the_note(j, "REL 2024.02", "Amministrazione", "22/01/2024")
        assert "checked" not in j.states(j.find("check box", "Visto Utente", within=note))

    with j.step("the second note shows its own title"):
        j.wait_for(lambda: shows_anywhere(j, note, "Il menu Stampe ha la nuova voce")
                   and not shows_anywhere(j, note, "Nuova gestione degli sconti in fattura"),
                   what="the second note's own title")
        # What is painted, not only what a screen reader is told: the title drawn is no longer the first's.
        panel = j.find("panel", re.compile(r"^Il menu Stampe ha la nuova voce"), within=note)
        j.wait_for(lambda: (lambda band: band != first_title and any(sum(p) < 300 for row in band for p in row))(
                       title_band(j, panel)), what="the second note's title painted in place of the first's")

    with j.step("Successivo alone answers the last note unread and the entry screen comes back"):
        mark = j.mark()
        j.click(j.find("push button", "Successivo", within=note))
        answer = j.wait_request("PROCEED", after=mark)
        assert j.head(answer, "KPGM18") == "123456RSWNOTE00002", j.head(answer, "KPGM18")
        assert (j.sent_field(answer, "VVXSTCON") or "").strip() == "", j.sent_field(answer, "VVXSTCON")
        window_gone(j, NOTES_TITLE)
        j.find("label", ENTRY_TITLE, within=session)
        j.wait_for(lambda: j.active_window() == j.main_window, what="the main window active again")

    # -- the saved defaults of the entry screen --------------------------------------------------------------
    with j.step("Alt+Q fills the entry screen from its saved default, the cursor in Codice cliente"):
        j.click(customer())
        mark = j.mark()
        j.key("alt+q")
        listed = j.wait_request("GETDFTLST", after=mark)
        assert (j.head(listed, "DFTKEY") or "").startswith(ENTRY_KEY), j.head(listed, "DFTKEY")
        got = j.wait_request("GETDFT", after=mark)
        assert j.head(got, "DFTID") == "E1", j.head(got, "DFTID")
        j.wait_text(customer, lambda t: number(t) == 42, "the customer 000042")
        j.wait_text(name, "ROSSI SPA", "the name ROSSI SPA")
        j.wait_for(lambda: j.focused() is not None and kvjourney.extents(j.focused()) == kvjourney.extents(customer()),
                   what="the cursor in Codice cliente")

    with j.step("Strumenti > Default > Gestione Default lists the screen's saved default"):
        clear_name()
        mark = j.mark()
        j.click(menu_item(j, "Strumenti", "Default", "Gestione Default"))
        manage = window(j, MANAGE_TITLE)
        listed = j.wait_request("GETDFTLST", after=mark)
        assert (j.head(listed, "DFTKEY") or "").startswith(ENTRY_KEY), j.head(listed, "DFTKEY")
        grid = j.find("table", within=manage)
        assert j.names("table column header", grid) == ["Codice", "Descrizione"], j.names("table column header", grid)
        j.find("table cell", "E1", within=grid)
        j.find("table cell", "Cliente abituale", within=grid)

    with j.step("a double click on the default's row applies it"):
        mark = j.mark()
        j.click(j.find("table cell", "E1", within=grid), repeat=2)
        got = j.wait_request("GETDFT", after=mark)
        assert j.head(got, "DFTID") == "E1", j.head(got, "DFTID")
        window_gone(j, MANAGE_TITLE)
        j.wait_text(name, "ROSSI SPA", "the name ROSSI SPA")

    def open_manager():
        j.wait_for(lambda: j.active_window() == j.main_window, what="the main window active again")
        clear_name()
        j.click(menu_item(j, "Strumenti", "Default", "Gestione Default"))
        return window(j, MANAGE_TITLE)

    with j.step("a code typed in Gestione Default and Enter apply that default"):
        manage = open_manager()
        code = j.field_of(manage, "Codice", roles=("text",))
        type_into(j, code, "E1")
        j.wait_text(lambda: code, "E1", "the code typed")
        mark = j.mark()
        j.key("Return")
        got = j.wait_request("GETDFT", after=mark)
        assert j.head(got, "DFTID") == "E1", j.head(got, "DFTID")
        window_gone(j, MANAGE_TITLE)
        j.wait_text(name, "ROSSI SPA", "the name ROSSI SPA")

    with j.step("a code that names no saved default applies none"):
        manage = open_manager()
        code = j.field_of(manage, "Codice", roles=("text",))
        type_into(j, code, "ZZ")
        j.wait_text(lambda: code, "ZZ", "the code typed")
        mark = j.mark()
        j.click(j.find("push button", "Esegui", within=manage))
        # The user is told there is no such default; nothing is asked of the host, nothing filled in.
        j.wait_for(lambda: j.alerts() or j.gateway_requests("GETDFT", after=mark),
                   what="a message or a request")
        assert not j.gateway_requests("GETDFT", after=mark), "the default E1 was applied for the code ZZ"
        assert j.text(name()) == "", j.text(name())
        j.find("label", "Il default cercato non esiste.", within=j.alerts()[0])

    # Whichever way the step went: no message and no dialog left open.
    for alert in j.alerts():
        j.click(j.find("push button", "OK", within=alert))
        j.wait_for(lambda: not j.alerts(), what="the message to close")
    for manage in windows(j, MANAGE_TITLE):
        j.click(j.find("push button", "Annulla", within=manage))
        window_gone(j, MANAGE_TITLE)

    with j.step("Elimina deletes the chosen default on the host and takes its row away"):
        manage = open_manager()
        grid = j.find("table", within=manage)
        j.click(j.find("table cell", "E1", within=grid))
        mark = j.mark()
        j.click(j.find("push button", "Elimina", within=manage))
        deleted = j.wait_request("KVDFTDEL", after=mark)
        assert (j.head(deleted, "DFTID"), (j.head(deleted, "DFTKEY") or "")[:len(ENTRY_KEY)]) == ("E1", ENTRY_KEY), \
            (j.head(deleted, "DFTID"), j.head(deleted, "DFTKEY"))
        j.gone("table cell", "E1", within=grid)
        j.click(j.find("push button", "Annulla", within=manage))
        window_gone(j, MANAGE_TITLE)
        assert not j.gateway_requests("GETDFT", after=mark), "a default was applied"

    # -- a default saved from the new order ------------------------------------------------------------------
    with j.step("Salvataggio Default on the new order asks what the default is for"):
        j.wait_for(lambda: j.active_window() == j.main_window, what="the main window active again")
        j.click(customer())
        j.send("F6", "KVENTRY", F6_AID)
        j.find("label", ORDER_TITLE, within=session)
        j.click(menu_item(j, "Strumenti", "Default", "Salvataggio Default"))
        extent = window(j, SAVE_TITLE, holding="Estremi Personalizzazione")
        for box in ("Lingua", "Sis.informativo", "Gruppo", "Utente"):
            j.find("check box", box, within=extent)
        j.click(j.find("check box", "Utente", within=extent))
        j.wait_for(lambda: "checked" in j.states(j.find("check box", "Utente", within=extent)), what="Utente ticked")
        j.click(j.find("push button", "Conferma", within=extent))

    with j.step("it asks a code and a description"):
        dialog = window(j, SAVE_TITLE, holding="Identificazione Default")
        code = j.field_of(dialog, "Codice", roles=("text",))
        description = j.field_of(dialog, "Descrizione", roles=("text",))
        type_into(j, code, "o1")
        j.wait_text(lambda: code, "O1", "the code in upper case")
        type_into(j, description, "Ordine urgente")
        j.wait_text(lambda: description, "Ordine urgente", "the description")
        mark = j.mark()
        j.click(j.find("push button", "Conferma", within=dialog))

    with j.step("it lists the order's two dates by their labels, as the form shows them"):
        dates = window(j, DATES_TITLE)
        grid = j.find("table", within=dates)
        headers = j.names("table column header", grid)
        assert headers[:5] == ["Nome Campo", "Valore Attuale", "Significato", "+/-", "Offset"], headers
        table = grid.queryTable()
        # The whole list: the order's two dates by their labels, as the form shows them (the empty delivery
        # date empty, the shipping date in the user's order); the amount is no date.
        listed = [(table.getAccessibleAt(r, 0).name, table.getAccessibleAt(r, 1).name) for r in range(table.nRows)]
        assert listed == [("Data consegna", ""), ("Data spedizione", "03/15/2027")], listed
        row = 1

    with j.step("the shipping date saved as *TODAY + 10 days goes to the host with the code and description"):
        # Each cell's list drops with a click; Down and Enter pick its first value ("*TODAY", "+").
        for column in (2, 3):
            j.click(table.getAccessibleAt(row, column))
            j.key("Down", "Return")
        j.click(table.getAccessibleAt(row, 4), repeat=2)
        j.type("10")
        j.key("Tab")
        j.wait_for(lambda: [table.getAccessibleAt(row, c).name for c in (2, 3, 4)] == ["*TODAY", "+", "10"],
                   what="*TODAY + 10 in the shipping date's row")
        j.click(j.find("push button", "Salva", within=dates))
        saved = j.wait_request("KVDFTSAVE", after=mark)
        assert (j.head(saved, "DFTID"), j.head(saved, "DFTDES")) == ("O1", "Ordine urgente"), \
            (j.head(saved, "DFTID"), j.head(saved, "DFTDES"))
        assert (j.head(saved, "DFTKEY") or "").startswith("CUSTDSPF  ORDER"), j.head(saved, "DFTKEY")
        uploads = [e for e in j.gateway_requests("*UPLOAD", after=mark) if "<KVORDER" in (e["body"] or "")]
        assert uploads, "no saved screen reached the host"
        ship = j.sent_field(uploads[-1], "SHIPDT")
        assert (ship or "").replace(" ", "").upper() in ("*TDY+10", "*TODAY+10"), ship
        window_gone(j, DATES_TITLE)
        window_gone(j, SAVE_TITLE)
        j.find("label", ORDER_TITLE, within=session)
