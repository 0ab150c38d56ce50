"""Help: a right click on "Codice cliente" and "Help" opens "Gestione Help", the help classes with the
field's pages under them; a double click shows a page; "Aggiungi" opens the help editor on the field;
"Proprietà" on the same menu shows the field on the tabs "Campo" and "Modello"; "Help Navigator" of the
menu "?" starts the host's help navigator."""

import re
import time

import kvjourney

POPUPS = "Popups, links, sessions and dialogs as a user meets them"
EDITOR = re.compile(r"Gestione Funzioni di Aiuto in Linea$")


def popups_opened_by(j, action, timeout=kvjourney.WAIT_TIMEOUT):
    """The popup menus that showed while the action ran and after it, within the bound (the first ones
    only: the wait ends as soon as one shows). A context menu is no child of the application on the
    accessibility bus: it is met by the event of its showing. A helper the library lacks."""
    from gi.repository import GLib
    pyatspi = kvjourney.pyatspi
    seen = []

    def showing(event):
        try:
            if event.detail1 == 1 and event.source.getRoleName() == "popup menu":
                seen.append(event.source)
        except Exception:
            pass

    pyatspi.Registry.registerEventListener(showing, "object:state-changed:showing")
    try:
        action()
        context = GLib.MainContext.default()
        end = time.monotonic() + timeout
        while True:
            while context.iteration(False):
                pass
            shown = [p for p in seen if j._safe(lambda: j.showing(p), False)]
            if shown or time.monotonic() >= end:
                return shown
            time.sleep(kvjourney.POLL)
    finally:
        pyatspi.Registry.deregisterEventListener(showing, "object:state-changed:showing")


def field_menu(j, field):
    """A right click on the field: its menu."""
    menus = popups_opened_by(j, lambda: j.right_click(field))
    if not menus:
        raise kvjourney.JourneyError("no menu showed after a right click on %s" % j.describe(field))
    return menus[0]


def close_without_stray_menu(j, action):
    """Runs the action that closes a dialog opened from a field's menu; a menu that shows after it (Qt's
    own edit menu of the field) is closed with Escape and fails the step."""
    stray = popups_opened_by(j, action, timeout=3)
    if stray:
        items = j.names("menu item", stray[0])
        j.key("Escape")
        j.wait_for(lambda: not any(j._safe(lambda: j.showing(p), False) for p in stray),
                   what="the other menu to close")
        raise kvjourney.JourneyError("another menu showed once the dialog closed: %s" % items)


with kvjourney.Journey("help") as j:
    session = j.find("frame", re.compile(r"^KESTRAV400 Session"), within=j.main_window)
    field = None
    menu = None
    manager = None

    with j.step("a right click on Codice cliente opens its menu with Proprietà and Help"):
        field = j.find("text", "Codice cliente", within=session)
        menu = field_menu(j, field)
        items = j.names("menu item", menu)
        assert "Proprietà" in items and "Help" in items, items

    with j.step("the menu's entries, those with an icon too, lie inside its frame"):
        box = kvjourney.extents(menu)
        shown = j.pixels(box.x, box.y, box.width, box.height)
        edges = {"top": shown[0], "bottom": shown[-1], "left": [row[0] for row in shown],
                 "right": [row[-1] for row in shown]}
        # The frame is drawn all round in one colour: no entry, highlight or icon covers it.
        frame = shown[0][0]
        covered = {side: sorted(set(line) - {frame}) for side, line in edges.items() if set(line) != {frame}}
        assert not covered, "the frame %s is covered: %s" % (frame, covered)

    with j.step("Help opens Gestione Help: the help classes with the field's pages under them"):
        mark = j.mark()
        j.click(j.find("menu item", "Help", within=menu))
        manager = j.find("dialog", "Gestione Help")
        classes = j.wait_request("XFQQ03", after=mark)
        assert j.head(classes, "QUERY") == "SELECT * FROM KVHCL", j.head(classes, "QUERY")
        tree = j.find("tree", within=manager)
        wanted = ["CUSTNO", "Generale", "Codice cliente", "Procedure", "Codice cliente (filiale)", "Esempi"]
        j.wait_for(lambda: [c.name for c in j.find_all("table cell", None, tree)] == wanted,
                   what="the tree %s" % wanted)
        # Each page sits under its class, one level further in.
        for page, help_class in (("Codice cliente", "Generale"), ("Codice cliente (filiale)", "Procedure")):
            page_x, _ = j.centre(j.find("table cell", page, within=tree))
            class_x, _ = j.centre(j.find("table cell", help_class, within=tree))
            assert page_x > class_x, "%r at x %d, its class %r at x %d" % (page, page_x, help_class, class_x)
        for button in ("Aggiungi", "Modifica", "Elimina", "Annulla"):
            j.find("push button", button, within=manager)

    with j.step("a double click on the field's page shows the page"):
        mark = j.mark()
        j.double_click(j.find("table cell", "Codice cliente", within=j.find("tree", within=manager)))
        document = j.wait_request("KVHDCGET", after=mark)
        assert j.head(document, "XKEYUN") == "CUSTNO000000000001", j.head(document, "XKEYUN")
        j.wait_request("GETIFSOBJ", after=mark,
                       where=lambda e: e["query"].get("IFSOBJNAME") == "/KVHKVDEMO/6001/custno.htm")
        page = j.find(None, "custno.htm")
        j.wait_for(lambda: "Il codice che identifica il cliente." in j.text(page), what="the page's text")

    with j.step("the page comes to the front, where it can be read"):
        j.wait_for(lambda: j.active_window() is not None and j.active_window().name == "custno.htm",
                   what="the page to be the active window")

    with j.step("Esc closes the page, and Gestione Help is there again"):
        j.key("Escape")
        j.gone(None, "custno.htm")
        j.wait_for(lambda: j.active_window() is not None and j.active_window().name == "Gestione Help",
                   what="Gestione Help to be the active window")

    with j.step("Aggiungi opens the help editor on the field"):
        j.click(j.find("push button", "Aggiungi", within=manager))
        editor = j.find("dialog", EDITOR)
        marks = j.find("panel", "Estremi Funzione", within=editor)
        checked = [b.name for b in j.find_all("check box", None, marks) if "checked" in j.states(b)]
        assert {"File Video", "Formato Record", "Campo"} <= set(checked), checked
        texts = [j.text(t) for t in j.find_all("text", None, marks)]
        assert texts[:3] == ["CUSTDSPF", "ENTRY", "CUSTNO"], texts
        for button in ("Nuovo", "Modifica", "Visualizza", "Esci/Archivia"):
            j.find("push button", button, within=editor)

    with j.step("Nuovo lists every template of the host and makes the page from the one chosen, fetched by its host path"):
        title = j.find("text", "Titolo", within=editor)
        j.click(title)
        j.type("Aiuto codice cliente")
        mark = j.mark()
        j.click(j.find("push button", "Nuovo", within=editor))
        listed = j.wait_request("GETDIRFL", after=mark)
        assert j.head(listed, "PATH") == "/KVHKVDEMO/6001/Templates", j.head(listed, "PATH")
        # The list offers every template of the host's folder, and only those.
        offered = j.find("list item", "clienti.htm").parent
        j.wait_for(lambda: sorted(j.names("list item", offered)) == ["base.htm", "clienti.htm"],
                   what=lambda: "the templates base.htm and clienti.htm (the list offers %s)"
                   % j.names("list item", offered))
        j.double_click(j.find("list item", "clienti.htm", within=offered))
        fetched = j.wait_request("GETIFSOBJ", after=mark)
        assert fetched["query"].get("IFSOBJNAME") == "/KVHKVDEMO/6001/Templates/clienti.htm", fetched["query"]
        assert (fetched["status"], fetched["answer"]) == (200, "ifs/KVHKVDEMO/6001/Templates/clienti.htm"), \
            (fetched["status"], fetched["answer"])
        # The page is made; the demo's computer has no object program to edit it in, and says so.
        box = j.find("alert")
        j.find("label", "Gestore allegati non installato.", within=box)
        j.click(j.find("push button", "OK", within=box))
        j.gone("alert")

    with j.step("Esci/Archivia asks how to leave, and Abbandona modifiche closes the editor"):
        j.click(j.find("push button", "Esci/Archivia", within=editor))
        leave = j.find("dialog", "KESTRAV400 - GESTIONE ALLEGATI")
        for choice in ("Salva modifiche", "Abbandona modifiche", "Annulla"):
            j.find("radio button", choice, within=leave)
        j.click(j.find("radio button", "Abbandona modifiche", within=leave))
        j.click(j.find("push button", "Ok", within=leave))
        j.gone("dialog", "KESTRAV400 - GESTIONE ALLEGATI")
        j.gone("dialog", EDITOR)
        j.find("dialog", "Gestione Help")

    with j.step("Annulla closes Gestione Help"):
        stray = None
        try:
            close_without_stray_menu(j, lambda: j.click(j.find("push button", "Annulla", within=manager)))
        except kvjourney.JourneyError as e:
            stray = e
        j.gone("dialog", "Gestione Help")

    with j.step("no other menu follows the field's menu once its dialog closes"):
        if stray is not None:
            raise stray

    with j.step("Proprietà on the field's menu shows the field on the tab Campo"):
        menu = field_menu(j, j.find("text", "Codice cliente", within=session))
        j.click(j.find("menu item", "Proprietà", within=menu))
        properties = j.find("dialog", "Proprietà")
        tabs = j.find("page tab list", within=properties)
        assert j.names("page tab", tabs) == ["Campo", "Modello"], j.names("page tab", tabs)
        shown = {name: j.text(j.find("text", name, within=properties))
                 for name in ("Nome", "Descrizione", "Tipo Campo", "N. Caratteri", "Formato")}
        assert shown == {"Nome": "CUSTNO", "Descrizione": "Codice cliente", "Tipo Campo": "N",
                         "N. Caratteri": "6", "Formato": "ENTRY"}, shown

    with j.step("the tab Modello shows the field's value and its formatting"):
        j.click(j.find("page tab", "Modello", within=properties))
        j.find("panel", "Valore", within=properties)
        j.find("panel", "Formattazioni", within=properties)
        shown = {name: j.text(j.find("text", name, within=properties)).strip()
                 for name in ("Valore Corrente", "Edit Code", "Edit Word", "Edit Mask")}
        # The value the host gave the field (none), and none of the formattings: the field has no edit code,
        # word or mask.
        assert shown == {"Valore Corrente": "", "Edit Code": "", "Edit Word": "", "Edit Mask": ""}, shown
        j.gone("text", "Nome", within=properties)

    with j.step("Ok closes the properties"):
        stray = None
        try:
            close_without_stray_menu(j, lambda: j.click(j.find("push button", "Ok", within=properties)))
        except kvjourney.JourneyError as e:
            stray = e
        j.gone("dialog", "Proprietà")

    with j.step("no other menu follows once the properties close"):
        if stray is not None:
            raise stray

    with j.step("? > Help Navigator starts the host's help navigator for the screen, which ends and says so"):
        menu_bar = j.find("menu bar", within=j.main_window)
        before = len(j.sessions())
        j.click(j.find("menu item", "?", within=menu_bar))
        popup = j.find("popup menu", within=j.find("menu item", "?", within=menu_bar))
        mark = j.mark()
        j.click(j.find("menu item", "Help Navigator", within=popup))
        start = j.wait_request("STARTSEC", after=mark)
        assert j.head(start, "CMD") == "CALL RHLPNVC PARM('KVDEMO' 'CUSTDSPF')", j.head(start, "CMD")
        assert start["status"] == 200, start["status"]
        kvjourney.program_ended(j, before)
