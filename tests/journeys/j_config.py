"""The main menu and the tool bar's tools, on the demo session: "Visualizza" shows and hides the bars and
the output window; "Strumenti" has the password change, "File Download", "Fast Query", the report editor
and the defaults, what the configuration does not offer grayed; "?" the connection information, "Help
Navigator", the software information and the about box; the system utilities button lists the jobs and
messages programs; "Configurazione" edits the local settings; with a session window in front "Visualizza"
shows the last request and answer, the display file's description and the job log; "Gestione cache"
empties the caches and downloads the lists again; "Installazione PTF" installs a fix pack."""

import os
import re

import kvjourney

FIRST_SCREEN = "The first screen, the keys, the focus and the fields as a user meets them"
POPUPS = "Popups, links, sessions and dialogs as a user meets them"
USER_FOLDER = os.path.join(".local", "share", "ZOL Srl", "Kestrav400")
PTF_NAME = "KVPTF00001_Correzioni demo.kvptf"
# The tool bar's system utilities, in the order the list shows them.
UTILITIES = ["Display User Jobs", "Messages Utilities"]


def pointer_entries(j, popups, at):
    """The entries of the list a command opens at the pointer since the mark: a menu of its own, which the
    accessibility tree holds under no window and is met through its showing."""
    return j.wait_for(lambda: j.items(popups.wait(at, what="the list at the pointer")),
                      what="the entries of the list at the pointer")


def main_part(j, role, name):
    """The main window's own part (a bar, the status bar, a docked window) of that role and name, showing."""
    for i in range(j.main_window.childCount):
        child = j.main_window.getChildAtIndex(i)
        if child is not None and child.getRoleName() == role and (name is None or child.name == name) \
                and j.showing(child):
            return child
    return None


def choose(j, menu_bar, title, *path):
    """Clicks the item at the end of the path through the main menu (a click never waits for what it opens)."""
    popup = j.open_menu(title, *path[:-1], menu_bar=menu_bar)
    j.click(j.find("menu item", path[-1], within=popup))


def menu_states(j, menu_bar, title, *path):
    """The items of a main menu (or of its submenu) as name -> enabled; the menu closed again."""
    popup = j.open_menu(title, *path, menu_bar=menu_bar)
    items = j.wait_for(lambda: {a.name: "enabled" in j.states(a) for a in j.find_all("menu item", None, popup)
                                if a.name}, what="the items of %r" % title)
    for _ in range(len(path) + 1):
        j.key("Escape")
    j.gone("popup menu", within=menu_bar)
    return items


def ticked(j, menu_bar, title, item):
    """Whether the main menu's item shows its tick; the menu closed again."""
    popup = j.open_menu(title, menu_bar=menu_bar)
    on = "checked" in j.states(j.find("menu item", item, within=popup))
    j.key("Escape")
    j.gone("popup menu", within=menu_bar)
    return on


def main_active(j):
    """The dialogs and message boxes closed: the main window is the client's only window again."""
    j.wait_for(lambda: not [c for c in (j.app.getChildAtIndex(i) for i in range(j.app.childCount))
                            if c is not None and c.getRoleName() in ("dialog", "alert") and j.showing(c)],
               what="the client's dialogs to close")


def dialog(j, title):
    """The client's dialog of that title, once it is the active window."""
    return j.wait_for(lambda: (lambda w: w if w is not None and w.name == title else None)(j.active_window()),
                      what="the dialog %r to be active" % title)


def shows_a_file(j, menu_bar, item, holds):
    """The menu item shows its document in a window of its own, whose text holds `holds`; no message box
    instead. The window is closed again with Esc."""
    choose(j, menu_bar, "Visualizza", item)

    def outcome():
        found = j.alerts()
        if found:
            return found[0]
        return next((c for c in (j.app.getChildAtIndex(i) for i in range(j.app.childCount))
                     if c is not None and c.name == item and j.showing(c)), None)

    seen = j.wait_for(outcome, what="a window showing what %r opens" % item)
    if seen.getRoleName() == "alert":
        said = [j.text(label) for label in j.find_all("label", None, seen)]
        j.click(j.find("push button", "OK", within=seen))
        main_active(j)
        raise kvjourney.JourneyError("%r shows only a message box: %s" % (item, said))
    shown = j.text(j.find("text", item, within=seen))
    assert holds in shown, "%r shows no %r: %s" % (item, holds, shown[:300])
    j.key("Escape")
    main_active(j)


with kvjourney.Journey("config") as j:
    popups = kvjourney.Popups(j, always=False)
    menu_bar = j.find("menu bar", within=j.main_window)
    tool_bar = j.find("tool bar", "ToolBar", within=j.main_window)

    with j.step("Visualizza hides and shows again the tool bar, the status bar, the keys and options bars, "
                "the commands bar and the output window"):
        j.find("text", "Codice cliente", within=j.main_window)
        shown = {"Barra degli strumenti": [("tool bar", "ToolBar")],
                 "Barra di stato": [("status bar", None)],
                 "Format Toolbars": [("tool bar", "Function Keys Bar"), ("tool bar", "Options Bar")],
                 "Commands Bar": [("tool bar", "Services Commands Bar")],
                 "Output View": [("frame", "Output Window")]}
        for item, bars in shown.items():
            assert all(main_part(j, role, name) for role, name in bars), "%s not shown at first" % bars
            choose(j, menu_bar, "Visualizza", item)
            j.wait_for(lambda: not any(main_part(j, role, name) for role, name in bars),
                       what="%s hidden by %r" % (bars, item))
            choose(j, menu_bar, "Visualizza", item)
            j.wait_for(lambda: all(main_part(j, role, name) for role, name in bars),
                       what="%s shown again by %r" % (bars, item))

    with j.step("Visualizza > Maximize Session is ticked"):
        # Unticked before, ticked after: a tick shown whatever the option holds is no tick.
        assert not ticked(j, menu_bar, "Visualizza", "Maximize Session"), "Maximize Session is ticked already"
        choose(j, menu_bar, "Visualizza", "Maximize Session")
        assert ticked(j, menu_bar, "Visualizza", "Maximize Session"), "Maximize Session is not ticked"

    with j.step("Strumenti offers the password change, File Download, Fast Query, the report editor and the "
                "defaults, grayed where the demo's configuration does not offer them"):
        tools = menu_states(j, menu_bar, "Strumenti")
        wanted = {"Modifica Password": True, "File Download": True, "Fast Query": False,
                  "QDR Report Editor": False, "DataInterceptor": False, "Default": True,
                  "Configurazione": True, "Cache": True}
        assert {k: tools.get(k) for k in wanted} == wanted, {k: tools.get(k) for k in wanted}
        defaults = menu_states(j, menu_bar, "Strumenti", "Default")
        assert defaults == {"Salvataggio Default": True, "Gestione Default": True}, defaults

    with j.step("? offers the connection information, Help Navigator, Installazione PTF and the about box"):
        helps = menu_states(j, menu_bar, "?")
        wanted = {"Info Connessione": True, "Help Navigator": True, "Installazione PTF": True,
                  "Informazioni Software Server": False, "Informazioni su Kestrav400 Client...": True}
        assert {k: helps.get(k) for k in wanted} == wanted, {k: helps.get(k) for k in wanted}
        assert list(helps)[-1] == "Informazioni su Kestrav400 Client...", list(helps)

    with j.step("? > Informazioni Software starts the session's software-information program, which ends and says so"):
        assert helps.get("Informazioni Software") is True, "Informazioni Software: %s" % helps.get(
            "Informazioni Software")
        count = len(j.sessions())
        mark = j.mark()
        choose(j, menu_bar, "?", "Informazioni Software")
        start = j.wait_request("STARTSEC", after=mark)
        assert j.head(start, "CMD") == "CALL PGM(KVDEMO/KVSWINFO)", j.head(start, "CMD")
        kvjourney.program_ended(j, count)

    with j.step("Strumenti > Modifica Password starts the host's password program, which ends and says so"):
        count = len(j.sessions())
        mark = j.mark()
        choose(j, menu_bar, "Strumenti", "Modifica Password")
        start = j.wait_request("STARTSEC", after=mark)
        assert j.head(start, "CMD") == "CALL PGM(KVCHGPWDR)", j.head(start, "CMD")
        kvjourney.program_ended(j, count)

    with j.step("Strumenti > File Download lists the application's transfers; the first one chosen starts, ends "
                "and says so"):
        count = len(j.sessions())
        mark = j.mark()
        at = popups.mark()
        choose(j, menu_bar, "Strumenti", "File Download")
        listed = j.wait_request("GETKVFTR", after=mark)
        assert j.head(listed, "LIBRARY") == "KVDEMO", j.head(listed, "LIBRARY")
        # The transfers' popup opens at the pointer; the keyboard picks its first entry.
        entries = pointer_entries(j, popups, at)
        assert entries == ["Anagrafica clienti", "Ordini di O'HARA"], entries
        j.key("Down", "Return")
        start = j.wait_request("START", after=mark)
        assert j.head(start, "CMD").startswith("CALL PGM(KVFTRPC) PARM('CLIENTI' "), j.head(start, "CMD")
        kvjourney.program_ended(j, count)

    with j.step("Strumenti > Default > Gestione Default lists the entry screen's saved default"):
        mark = j.mark()
        choose(j, menu_bar, "Strumenti", "Default", "Gestione Default")
        box = dialog(j, "Gestione Defaults")
        asked = j.wait_request("GETDFTLST", after=mark)
        assert j.head(asked, "DFTKEY").startswith("CUSTDSPF  ENTRY"), j.head(asked, "DFTKEY")
        table = j.find("table", within=box)
        j.find("table cell", "E1", within=table)
        j.find("table cell", "Cliente abituale", within=table)
        j.click(j.find("push button", "Annulla", within=box))
        main_active(j)

    with j.step("Strumenti > Default > Salvataggio Default opens the saving of the entry screen's defaults"):
        choose(j, menu_bar, "Strumenti", "Default", "Salvataggio Default")
        box = dialog(j, "Salvataggio Defaults")
        j.find("combo box", "ENTRY", within=box)
        j.find("push button", "Conferma", within=box)
        j.click(j.find("push button", "Annulla", within=box))
        main_active(j)

    with j.step("? > Info Connessione shows the user, the gateway and the job, each beside its label"):
        choose(j, menu_bar, "?", "Info Connessione")
        box = dialog(j, "Informazioni di connessione")
        # Each value in the box beside its own label.
        for label, value in (("Utente", "DEMO"), ("Nome Job", "QPADEV0001"),
                             ("Nome Host o Indirizzo IP", re.compile(r"^127\.0\.0\.1:\d+$"))):
            j.wait_text(lambda: j.field_of(box, label, roles=("text",)), value, "%s beside %r" % (value, label))
        j.click(j.find("push button", "Ok", within=box))
        main_active(j)

    with j.step("? > Help Navigator starts the host's help navigator for the screen's display file, which ends "
                "and says so"):
        count = len(j.sessions())
        mark = j.mark()
        choose(j, menu_bar, "?", "Help Navigator")
        start = j.wait_request("STARTSEC", after=mark)
        assert j.head(start, "CMD") == "CALL RHLPNVC PARM('KVDEMO' 'CUSTDSPF')", j.head(start, "CMD")
        kvjourney.program_ended(j, count)

    with j.step("the tool bar's system utilities button lists the jobs and messages programs; each ends and says so"):
        count = len(j.sessions())
        for keys, program in ((("Down", "Return"), "CALL KVLISTJOBC"), (("Down", "Down", "Return"), "CALL KVMSGR")):
            mark = j.mark()
            at = popups.mark()
            j.click(j.find("push button", "Utilità di sistema", within=tool_bar))
            # The list opens at the pointer; the keyboard picks the entry.
            entries = pointer_entries(j, popups, at)
            assert entries == UTILITIES, entries
            j.key(*keys)
            start = j.wait_request("STARTSEC", after=mark)
            assert j.head(start, "CMD") == program, (j.head(start, "CMD"), program)
            kvjourney.program_ended(j, count)

    config = None
    with j.step("Strumenti > Configurazione opens the local settings: connection, display options, recent hosts"):
        choose(j, menu_bar, "Strumenti", "Configurazione")
        config = dialog(j, "Configurazione Client Kestrav400")
        tabs = j.names("page tab", config)
        assert tabs == ["Connessione", "Avanzate", "IPs"], tabs
        boxes = j.wait_for(lambda: [j.text(t) for t in j.find_all("text", None, config)] or None,
                           what="the connection page's boxes")
        assert boxes[2:] == ["DEMO", "KV"], boxes

    with j.step("the Connessione page names its four boxes"):
        labels = [j.text(label) for label in j.find_all("label", None, config)]
        assert labels == ["Nome Host", "Numero Porta", "Utente", "Nome Job"], "the page's labels: %s" % labels

    with j.step("the job name, an Avanzate option and a recent host typed in ask for a restart"):
        j.click(j.find("page tab", "Connessione", within=config))
        j.click(j.find_all("text", None, config)[3])
        j.key("ctrl+a")
        j.type("KVJ")
        j.click(j.find("page tab", "Avanzate", within=config))
        j.find("combo box", within=j.find("panel", "Visualizzazione", within=config))
        optimise = j.find("check box", "Ottimizza larghezza  Griglia", within=config)
        assert "checked" not in j.states(optimise), j.states(optimise)
        j.click(optimise)
        j.wait_for(lambda: "checked" in j.states(optimise), what="the option ticked")
        j.click(j.find("page tab", "IPs", within=config))
        j.find("label", "Indirizzo  1", within=config)
        j.click(j.find_all("text", None, config)[0])
        j.type("10.1.2.3")
        j.click(j.find("push button", "Ok", within=config))
        note = j.find("alert")
        j.find("label", "Riavviare l'applicazione per abilitare le nuove impostazioni.", within=note)
        j.click(j.find("push button", "OK", within=note))
        main_active(j)

    with j.step("the last item of ? shows the about box"):
        choose(j, menu_bar, "?", "Informazioni su Kestrav400 Client...")
        box = dialog(j, "Informazioni su Kestrav400")
        j.find("label", re.compile(r"^Kestrav400 Version \d"), within=box)
        j.click(j.find("push button", "Ok", within=box))
        main_active(j)

    with j.step("with a session window in front Visualizza > Host Response (Debug) shows the last answer"):
        shows_a_file(j, menu_bar, "Host Response (Debug)", "<KVDOC")

    with j.step("Visualizza > Client Request (Debug) shows the last request"):
        shows_a_file(j, menu_bar, "Client Request (Debug)", "<KVDOC")

    with j.step("Visualizza > XML Display File (Debug) shows the display file's description"):
        shows_a_file(j, menu_bar, "XML Display File (Debug)", 'XFFMTN="KVENTRY"')

    with j.step("Visualizza > Display Job Log fetches the job's log, no other program"):
        count = len(j.sessions())
        mark = j.mark()
        choose(j, menu_bar, "Visualizza", "Display Job Log")
        # The host's job log program, for the job of the session in front, in a session window of its own.
        start = j.wait_request("START", after=mark)
        assert j.head(start, "CMD") == "CALL KVRTVM PARM('QPADEV0001' '123456' 'DEMO')", j.head(start, "CMD")
        j.wait_for(lambda: len(j.sessions()) == count + 1, what="the job log's session window")
        # Maximised, as the sessions are since Maximize Session was ticked, and in front.
        j.find("label", "Log del lavoro", within=j.main_window)
        j.find("label", re.compile(r"^CPF1124 +Lavoro 123456/DEMO/QPADEV0001 avviato"), within=j.main_window)
        assert len(j.gateway_requests("START", mark)) == 1, [j.head(e, "CMD") for e in j.gateway_requests("START", mark)]

    with j.step("the job log in front takes the keys: its keys bar offers its F3=Fine, and F3 ends the job log "
                "program, not the entry screen behind it"):
        count = len(j.sessions())
        mark = j.mark()
        j.find("push button", "F3  =Fine", within=j.find("tool bar", "Function Keys Bar"))
        j.send("F3", "KVJOBLOG", "33")
        j.wait_for(lambda: len(j.sessions()) == count - 1, what="the job log's session window closed")
        j.gone("label", "Log del lavoro", within=j.main_window)
        assert [j.head(e, "MSTFMTN") for e in j.gateway_requests("PROCEED", mark)] == ["KVJOBLOG"], \
            [j.head(e, "MSTFMTN") for e in j.gateway_requests("PROCEED", mark)]

    with j.step("Strumenti > Cache > Gestione cache empties the objects cache and the user's host folder, keeps "
                "its settings, and downloads the command list and the user menu again"):
        main_active(j)
        # Something typed on the screen in front, which the refreshed menu must leave where it is.
        windows = len(j.sessions())
        customer = j.field_of(j.main_window, "Codice cliente . . . :")
        j.click(customer)
        j.key("ctrl+a")
        j.type("4711")
        j.wait_for(lambda: j.text(customer).strip() == "4711", what="4711 in Codice cliente")
        work = os.path.join(j.home, USER_FOLDER)
        # An object an earlier run kept in the objects cache.
        cached = os.path.join(work, "ObjectsCache", "KVDEMO", "logo.gif")
        os.makedirs(os.path.dirname(cached), exist_ok=True)
        with open(cached, "wb") as f:
            f.write(b"GIF89a")
        host = os.path.join(work, "Xml", "DEMO", "127.0.0.1")
        profile = os.path.join(host, "usrprf.xml")
        kept = os.path.join(host, "KVDEMO", "Settings")
        assert os.path.isfile(profile) and os.listdir(kept), os.listdir(host)
        mark = j.mark()
        choose(j, menu_bar, "Strumenti", "Cache", "Gestione cache")
        box = dialog(j, "Gestione cache")
        for name in ("Aggiorna menu", "Aggiorna lista comandi", "Svuota objects cache", "Svuota cache utente"):
            check = j.find("check box", name, within=box)
            j.click(check)
            j.wait_for(lambda: "checked" in j.states(check), what="%r ticked" % name)
        j.click(j.find("push button", "Esegui", within=box))
        j.wait_request("GETKVCMD", after=mark)
        menu = j.wait_request("GETUMNU", after=mark)
        assert j.head(menu, "MMNUN") == "MAIN", j.head(menu, "MMNUN")
        assert not os.path.exists(cached), "the objects cache still holds %s" % cached
        assert not os.path.exists(profile), "the user's host folder still holds usrprf.xml"
        assert os.listdir(kept), "the settings folder was emptied"
        j.gone("dialog", "Gestione cache")

    with j.step("the menu of one program downloaded again leaves that program's session window alone in front, "
                "with what was typed into it"):
        # The menu was downloaded (the step before): no second start of its one program came after it.
        j.wait_for(lambda: j.text(customer).strip() == "4711", what="4711 still in Codice cliente")
        assert not j.gateway_requests("START", mark), "the program was started again"
        assert len(j.sessions()) == windows, "%d session windows, %d before" % (len(j.sessions()), windows)

    with j.step("after Gestione cache the demo program started again by Finestra > Nuova Applicazione downloads "
                "its display file again, and its entry screen's keys bar shows the keys its legend offers"):
        main_active(j)
        mark = j.mark()
        j.click(j.find("menu item", "Nuova Applicazione", within=j.open_menu("Finestra", menu_bar=menu_bar)))
        # The emptied cache holds no display file.
        j.wait_request("GETDSPF", after=mark, where=lambda e: j.head(e, "DSPFNAME") == "CUSTDSPF")
        j.wait_for(lambda: len(j.sessions()) == windows + 1, what="a second session window")
        keys_bar = j.find("tool bar", "Function Keys Bar")
        for name in ("Enter", "F2  =Opzioni", "F3  =Fine", re.compile(r"^F5 *=Allegati$"), re.compile(r"^F6 *=Ordine$"),
                     re.compile(r"^F7 *=Preferenze$"), re.compile(r"^F11 *=Statistiche$")):
            j.find("push button", name, within=keys_bar)

    with j.step("? > Installazione PTF refuses a file whose name is no fix pack, saying so in its log"):
        main_active(j)
        choose(j, menu_bar, "?", "Installazione PTF")
        box = dialog(j, "Installazione PTF")
        j.find("label", "Percorso file PTF", within=box)
        path = j.find("text", within=box)
        j.click(path)
        j.type(os.path.join(j.home, "pacchetto.kvptf"))
        mark = j.mark()
        j.click(j.find("push button", "Installa", within=box))
        j.wait_for(lambda: any("Illegal file name" in j.text(t) for t in j.find_all("text", None, box)),
                   what="the log saying 'Illegal file name'")
        assert not j.gateway_requests("*UPLOAD", mark), "the file was sent"

    with j.step("a fix-pack file is sent to the gateway, restored into its library step by step, and its load "
                "program opens in a session window"):
        ptf = os.path.join(j.home, PTF_NAME)
        with open(ptf, "wb") as f:
            f.write(b"PK\x03\x04 a demo fix pack")
        count = len(j.sessions())
        j.click(path)
        j.key("ctrl+a")
        j.type(ptf)
        mark = j.mark()
        j.click(j.find("push button", "Installa", within=box))
        load = j.wait_request("START", after=mark, timeout=30)
        assert j.head(load, "CMD") == "CALL KVPTFLOAD PARM('KVPTF00001')", j.head(load, "CMD")
        upload = j.gateway_requests("*UPLOAD", mark)
        assert len(upload) == 1 and upload[0]["upload_size"] == os.path.getsize(ptf), upload
        commands = [j.head(e, "CMD") for e in j.gateway_requests("EXECR", mark)]
        steps = [re.match(r"^(\S+)", c).group(1) for c in commands]
        assert steps == ["RSYR05", "DLTLIB", "CRTLIB", "RSTOBJ", "RSTOBJ", "DLTF"], commands
        assert "CRTLIB LIB(KVPTF00001) TYPE(*PROD) TEXT('Correzioni demo')" in commands, commands
        assert commands[3].startswith("RSTOBJ OBJ(*ALL) SAVLIB(KVPTF00001) "), commands
        j.gone("dialog", "Installazione PTF")
        j.wait_for(lambda: len(j.sessions()) == count + 1, what="the load program's session window")

    with j.step("closed and started again, the client opens the session window maximised, Maximize Session "
                "ticked, and Configurazione shows the job name, the Avanzate option and the recent host typed in"):
        j.close_client()
        j.start_again()
        menu_bar = j.find("menu bar", within=j.main_window)
        mdi = j.find("layered pane", within=j.main_window)
        j.find("text", "Codice cliente", within=j.main_window)
        frame = j.wait_for(lambda: j.sessions(mdi), what="the session window")[0]

        def filling():
            area, box = kvjourney.extents(mdi), kvjourney.extents(frame)
            return (box.x, box.y, box.width, box.height) == (area.x, area.y, area.width, area.height)
        j.wait_for(filling, what=lambda: "the session window %s filling the window area %s" % (
            tuple(kvjourney.extents(frame)), tuple(kvjourney.extents(mdi))))
        assert ticked(j, menu_bar, "Visualizza", "Maximize Session"), "Maximize Session is not ticked"
        choose(j, menu_bar, "Strumenti", "Configurazione")
        config = dialog(j, "Configurazione Client Kestrav400")
        j.wait_for(lambda: "KVJ" in [j.text(t) for t in j.find_all("text", None, config)],
                   what=lambda: "the job name KVJ (the page shows %s)" % [j.text(t) for t in j.find_all("text", None, config)])
        j.click(j.find("page tab", "Avanzate", within=config))
        optimise = j.find("check box", "Ottimizza larghezza  Griglia", within=config)
        j.wait_for(lambda: "checked" in j.states(optimise), what="Ottimizza larghezza Griglia ticked")
        j.click(j.find("page tab", "IPs", within=config))
        j.find("label", "Indirizzo  1", within=config)
        j.wait_for(lambda: j.text(j.find_all("text", None, config)[0]) == "10.1.2.3",
                   what=lambda: "10.1.2.3 in Indirizzo 1 (it shows %r)" % j.text(j.find_all("text", None, config)[0]))
        j.key("Escape")
        main_active(j)
