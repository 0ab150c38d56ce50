"""Sign-on and the first screens: the demo user signs on to the demo session, meets the entry screen
"Anagrafica clienti - Selezione", goes to the customer list "Anagrafica clienti - Elenco" with the keys
bar's Enter and with the Enter key, back with F12, and opens the main menus."""

import re

import kvjourney

ENTRY_TITLE = "Anagrafica clienti - Selezione"
LIST_TITLE = "Anagrafica clienti - Elenco"
FIRST_SCREEN = "The first screen, the keys, the focus and the fields as a user meets them"
ENTER_AID = "F1"
# The main menus as the session DEMO01 offers them, each read whole.
MAIN_MENUS = {
    "File": ["Esci", "Print Screen"],
    "Comandi": ["Generic Command Prompt", "Generic Query Prompt", "Start Secondary"],
    "Modifica": ["Annulla\tCtrl+Z", "Taglia\tCtrl+X", "Copia\tCtrl+C", "Incolla\tCtrl+V"],
    "Visualizza": ["Barra degli strumenti", "Barra di stato", "Workspace Window", "Format Toolbars", "Commands Bar",
                   "Output View", "Workbook Mode", "Maximize Session", "Ripristina Layout", "Navigate Bar",
                   "Host Response (Debug)", "Client Request (Debug)", "XML Display File (Debug)",
                   "Formati Attivi (Debug)", "Display Job Log", "Log"],
    "Strumenti": ["Aggiornamento Display Files", "Aggiornamento Componenti", "Modifica Password", "Cache",
                  "Configurazione", "File Download", "DataInterceptor", "Fast Query", "QDR Report Editor",
                  "Instant Report", "Personalizzazioni", "Default", "Lingua", "Notifiche Pendenti"],
    "Finestra": ["Nuova Applicazione", "Sovrapponi", "Affianca", "Disponi icone",
                 "1 KESTRAV400 Session   -   127.0.0.1"],
    "?": ["Info Connessione", "Attiva Help Agent", "Help Navigator", "Attiva Assistente", "Informazioni Software",
          "Kestrav Online", "Installazione PTF", "Informazioni Software Server",
          "Informazioni su Kestrav400 Client..."],
}
F12_AID = "3C"


def titled(j, session, title):
    """The screen's title as the user reads it: in the session window's title, or as the form's label."""
    return title in (session.name or "") or j.find_all("label", title, within=session)


with kvjourney.Journey("signon") as j:
    keys_bar = None
    session = None

    with j.step("the sign-on reaches the host as the demo user and starts the demo program"):
        profile = j.wait_request("1")
        assert profile["query"].get("U") == "DEMO", profile["query"]
        start = j.wait_request("START")
        assert j.head(start, "CMD") == "CALL PGM(KVDEMO/CUSTPGM)", j.head(start, "CMD")
        assert j.head(start, "JOBNAME") == "DEMO01", j.head(start, "JOBNAME")
        assert start["user"] == "DEMO" and start["status"] == 200, (start["user"], start["status"])
        # The program's display file is loaded for its first screen.
        dspf = j.wait_request("GETDSPF")
        assert j.head(dspf, "DSPFNAME") == "CUSTDSPF", j.head(dspf, "DSPFNAME")

    with j.step("the main window opens maximised with the entry screen in a session window"):
        screen_w, screen_h = (int(v) for v in j.xdotool("getdisplaygeometry").split())
        main = j.main_window.queryComponent().getExtents(kvjourney.pyatspi.DESKTOP_COORDS)
        assert main.x == 0 and main.width == screen_w and main.y + main.height == screen_h, \
            "main window at %d,%d %dx%d on a %dx%d screen" % (main.x, main.y, main.width, main.height,
                                                            screen_w, screen_h)
        session = j.find("frame", re.compile(r"^KESTRAV400 Session.*127\.0\.0\.1$"), within=j.main_window)
        # The entry screen's fields are drawn: the customer number, the name, the province box.
        j.wait_for(lambda: len(j.find_all("text", None, session)) >= 3, what="the entry screen's input fields")
        province = j.find("combo box", within=session)
        assert j.text(j.find("text", within=province)) == "MI", j.text(j.find("text", within=province))
        keys_bar = j.find("tool bar", "Function Keys Bar")

    with j.step("the session window shows the entry screen's title"):
        j.wait_for(lambda: titled(j, session, ENTRY_TITLE), what="the title %r in the session window" % ENTRY_TITLE)

    with j.step("the cursor is in the first input field, Codice cliente"):
        j.wait_for(lambda: (lambda f: f is not None and f.getRoleName() == "text"
                            and f.name.startswith("Codice cliente"))(j.focused()),
                   what="the focus in the text named 'Codice cliente'")

    with j.step("the keys bar shows the entry screen's keys"):
        wanted = ["Enter", "F2  =Opzioni", "F3  =Fine", re.compile(r"^F5 *=Allegati$"),
                  re.compile(r"^F6 *=Ordine$"), re.compile(r"^F7 *=Preferenze$"), re.compile(r"^F11 *=Statistiche$")]
        for name in wanted:
            j.find("push button", name, within=keys_bar)

    with j.step("a click on the keys bar's Enter sends Enter and the customer list comes"):
        mark = j.mark()
        j.click(j.find("push button", "Enter", within=keys_bar))
        sent = j.wait_request("PROCEED", after=mark)
        assert (j.head(sent, "MSTFMTN"), j.head(sent, "DSPAID")) == ("KVENTRY", ENTER_AID), \
            (j.head(sent, "MSTFMTN"), j.head(sent, "DSPAID"))
        grid = j.find("table", within=session)
        j.find("table column header", "RAGIONE SOCIALE", within=grid)
        j.find("table cell", "Rossi Forniture S.r.l.", within=grid)
        j.find("table cell", "Ferrari Trasporti S.p.A.", within=grid)

    with j.step("the list's keys bar shows Enter, F3 and F12, the options bar 5=Visualizza"):
        for name in ("Enter", "F3  =Fine", "F12=Ritorno"):
            j.find("push button", name, within=keys_bar)
        j.find("push button", "5=Visualizza", within=j.find("tool bar", "Options Bar"))

    with j.step("the output window lists the list's two host messages, numbered, on its User Message page"):
        output = j.find("frame", "Output Window")
        j.find("page tab list", "User Message", within=output)
        messages = j.wait_for(lambda: [j.text(t) for t in j.find_all("text", None, output) if j.text(t).strip()],
                              what="the messages' text in the output window")
        assert any(re.search(r"\b0 +Elenco clienti aggiornato al 15/01/2024\n *1 +Cliente 104 bloccato per insoluti", m)
                   for m in messages), messages

    with j.step("the session window shows the list's title"):
        j.wait_for(lambda: titled(j, session, LIST_TITLE), what="the title %r in the session window" % LIST_TITLE)

    with j.step("F12 goes back to the entry screen"):
        mark = j.mark()
        j.key("F12")
        sent = j.wait_request("PROCEED", after=mark)
        assert (j.head(sent, "MSTFMTN"), j.head(sent, "DSPAID")) == ("KVLISTCTL", F12_AID), \
            (j.head(sent, "MSTFMTN"), j.head(sent, "DSPAID"))
        j.gone("table", within=session)
        j.find("combo box", within=session)
        j.gone("push button", "F12=Ritorno", within=keys_bar)

    with j.step("back on the entry screen the emptied message page leaves the front to the session page"):
        output = j.find("frame", "Output Window")
        # The message page is yellow; the session page in front shows no yellow at all.
        j.wait_for(lambda: j.colour_count(output, lambda r, g, b: (r, g, b) == (255, 255, 0)) < 100,
                   what="the output window without its yellow message page in front")

    with j.step("the Enter key on the entry screen brings the list as well, F12 back again"):
        mark = j.mark()
        j.key("Return")
        sent = j.wait_request("PROCEED", after=mark)
        assert (j.head(sent, "MSTFMTN"), j.head(sent, "DSPAID")) == ("KVENTRY", ENTER_AID), \
            (j.head(sent, "MSTFMTN"), j.head(sent, "DSPAID"))
        j.find("table cell", "Rossi Forniture S.r.l.", within=session)
        j.key("F12")
        j.wait_request("PROCEED", after=mark, where=lambda e: j.head(e, "DSPAID") == F12_AID)
        j.gone("table", within=session)

    with j.step("each main menu opens with a click and lists its items, Esc closes it"):
        menu_bar = j.find("menu bar", within=j.main_window)
        titles = j.names("menu item", menu_bar)
        assert titles == ["File", "Comandi", "Modifica", "Visualizza", "Strumenti", "Finestra", "?"], titles
        listed = {}
        for title in titles:
            j.click(j.find("menu item", title, within=menu_bar))
            popup = j.find("popup menu", within=j.find("menu item", title, within=menu_bar))
            # Each menu read whole, in its order (DEMO01 offers the fix-pack installer).
            listed[title] = j.wait_for(lambda: [n for n in j.names("menu item", popup) if n] or None,
                                       what="the items of %r" % title)
            j.key("Escape")
            j.gone("popup menu", within=menu_bar)
        assert listed == MAIN_MENUS, {t: items for t, items in listed.items() if items != MAIN_MENUS.get(t)}

    with j.step("Visualizza > Output View hides the output window and shows it again"):
        for shown in (False, True):
            j.click(j.find("menu item", "Visualizza", within=menu_bar))
            popup = j.find("popup menu", within=j.find("menu item", "Visualizza", within=menu_bar))
            j.click(j.find("menu item", "Output View", within=popup))
            if shown:
                j.find("frame", "Output Window")
            else:
                j.gone("frame", "Output Window")
