"""The entry screen "Anagrafica clienti - Selezione" as its user works it: the status bar's panes, the services
commands bar, the fields' right-click menus (properties, help, copy and paste, the put rule's search value),
the calculator, the province box, a drag of the customer number onto the name, the drill-down bar, the tool
bar's tips and the menu beside the fields."""

import html
import re

import kvjourney

FIRST_SCREEN = "The first screen, the keys, the focus and the fields as a user meets them"
POPUPS = "Popups, links, sessions and dialogs as a user meets them"
ENTER_AID = "F1"
F12_AID = "3C"


def field(j, label, role="text", within=None):
    """The control on the label's row, right of it: the user finds a field by the label before it."""
    lab = j.find("label", re.compile(r"^%s\b" % re.escape(label)), within=within)
    le = lab.queryComponent().getExtents(kvjourney.pyatspi.DESKTOP_COORDS)
    row = le.y + le.height // 2

    def on_row():
        for acc in j.find_all(role, None, within):
            e = acc.queryComponent().getExtents(kvjourney.pyatspi.DESKTOP_COORDS)
            if e.y <= row <= e.y + e.height and e.x >= le.x + le.width - 2:
                return acc
        return None
    return j.wait_for(on_row, what="the %s right of %r" % (role, label))


def one_menu_only(j, popups, after):
    """One menu per right click: once the user has seen the menu's end (it closed, or the dialog it opened is
    gone), no other menu opened since the mark. One that did is closed and reported."""
    extra = [m for m in popups.shown_since(after) if j._safe(lambda: j.showing(m), False)]
    if extra:
        items = j._safe(lambda: j.names("menu item", extra[-1]), [])
        popups.close_all()
        raise kvjourney.JourneyError("another menu opened after the field's: %s" % items)


def choose(j, popups, menu, item):
    """Clicks a menu's item; once the menu is gone no other menu has opened."""
    mark = popups.mark()
    j.click(j.find("menu item", item, within=menu))
    j.wait_for(lambda: not j.showing(menu), what="the menu to close")
    one_menu_only(j, popups, mark)


def in_field(j, acc):
    """Waits for the cursor in the field, as the user does before typing into it."""
    j.wait_for(lambda: j.focused() is not None and kvjourney.extents(j.focused()) == kvjourney.extents(acc),
               what="the cursor in %s" % j.describe(acc))


def typed(j, acc, value):
    """Clicks into the field and types the value over what it held."""
    j.click(acc)
    j.key("ctrl+a")
    j.type(value)
    j.wait_for(lambda: j.text(acc).strip() == value, what="%r in the field" % value)


def customer_onto_elimina(j, services):
    """Codice cliente's commands pulled out of the field, down over the form: the services bar offers
    Elimina, the service of the customer's delete command, and the drop on it sends that command alone for
    the number shown; the delete program runs and ends without a screen of its own and without a box."""
    customer = field(j, "Codice cliente")
    number = "%06d" % int(j.text(customer).strip() or "0")
    box = kvjourney.extents(customer)
    x0, y0 = j.centre(customer)
    count = len(j.sessions())
    mark = j.mark()
    kvjourney.drag_via_onto(j, (x0, y0), (x0, box.y + box.height + 30),
                            lambda: j.find("push button", "Elimina", within=services))
    started = j.wait_request("STARTSEC", after=mark)
    body = html.unescape(started["body"])
    assert "<CMD1>CALL PGM(KVDEMO/CUSTDLT) PARM('%s')</CMD1>" % number in body, body[-800:]
    assert "<CMD2>" not in body, body[-800:]
    j.wait_for(lambda: any(e.get("answer") == "ended.xml" for e in j.gateway_requests("STARTSEC", mark)),
               what="the host's answer that the delete program ended")
    j.wait_for(lambda: len(j.sessions()) == count, what="no session window left for the ended program")
    # Dropped commands end without a word: no box stands in the way, the next click reaches the form.
    name = field(j, "Ragione sociale")
    j.click(name)
    j.wait_for(lambda: (lambda f: f is not None and (f.name or "").startswith("Ragione sociale"))(j.focused())
               and not j.alerts(), what="the focus in Ragione sociale with no box shown")
    # Back into Codice cliente away from its centre, where the next drag presses: two presses on one spot
    # within the double-click time would be a double click, not a drag.
    j.click_at(box.x + 3, box.y + box.height // 2)
    j.wait_for(lambda: (lambda f: f is not None and (f.name or "").startswith("Codice cliente"))(j.focused()),
               what="the focus in Codice cliente")


with kvjourney.Journey("entry") as j:
    popups = kvjourney.Popups(j, always=False)
    session = j.find("frame", re.compile(r"^KESTRAV400 Session"), within=j.main_window)
    form = j.find("form", within=session)
    status = j.find("status bar", within=j.main_window)
    services = j.find("tool bar", "Services Commands Bar")

    with j.step("the status bar names the job and the display file"):
        j.find("label", re.compile(r"^QPADEV\d{4}\s*$"), within=status)
        j.find("label", "CUSTDSPF", within=status)

    with j.step("at the start, with the cursor in Codice cliente, the services commands bar shows its commands"):
        j.wait_for(lambda: (lambda f: f is not None and (f.name or "").startswith("Codice cliente"))(j.focused()),
                   what="the focus in Codice cliente")
        for name in ("Scheda cliente", "Visualizza cliente", "Documenti del cliente"):
            j.find("push button", name, within=services)

    with j.step("the status bar names the entry screen's format, KVENTRY"):
        j.find("label", "KVENTRY", within=status)

    with j.step("with Codice cliente focused the services commands bar shows its commands"):
        # Ragione sociale runs none of them: they leave the bar, and come back with the focus in Codice cliente.
        j.click(field(j, "Ragione sociale"))
        for name in ("Scheda cliente", "Visualizza cliente", "Documenti del cliente"):
            j.gone("push button", name, within=services)
        j.click(field(j, "Codice cliente"))
        for name in ("Scheda cliente", "Visualizza cliente", "Documenti del cliente"):
            j.find("push button", name, within=services)

    with j.step("a click on Visualizza cliente runs it on the host for the customer shown"):
        mark = j.mark()
        j.click(j.find("push button", "Visualizza cliente", within=services))
        sent = j.wait_request("STARTSEC", after=mark)
        assert j.head(sent, "CMD") == "CALL PGM(KVDEMO/CUSTDSP) PARM('000000')", j.head(sent, "CMD")
        kvjourney.command_started(j)

    with j.step("4711 typed into Codice cliente just before, Visualizza cliente on the services bar runs for "
                "customer 004711"):
        typed(j, field(j, "Codice cliente"), "4711")
        mark = j.mark()
        j.click(j.find("push button", "Visualizza cliente", within=services))
        sent = j.wait_request("STARTSEC", after=mark, where=lambda e: "CUSTDSP" in (e.get("body") or ""))
        assert j.head(sent, "CMD") == "CALL PGM(KVDEMO/CUSTDSP) PARM('004711')", j.head(sent, "CMD")
        kvjourney.command_started(j)

    with j.step("4711 and ROSSI typed just before, Comandi > Ordini > Ordini del cliente on Ragione sociale runs "
                "for customer 004711 and ROSSI"):
        name = field(j, "Ragione sociale")
        typed(j, field(j, "Codice cliente"), "4711")
        typed(j, name, "ROSSI")
        mark = j.mark()
        menu = popups.menu_of(name, keep=True)
        commands = popups.open(lambda: j.click(j.find("menu item", "Comandi", within=menu)))
        orders = popups.open(lambda: j.click(j.find("menu item", "Ordini", within=commands)))
        j.click(j.find("menu item", "Ordini del cliente", within=orders))
        sent = j.wait_request("STARTSEC", after=mark, where=lambda e: "CUSTORD" in (e.get("body") or ""))
        assert re.fullmatch(r"CALL PGM\(KVDEMO/CUSTORD\) PARM\('004711' 'ROSSI *'\)", j.head(sent, "CMD")), \
            j.head(sent, "CMD")
        kvjourney.command_started(j)

    with j.step("later, 22 and MI typed, the services bar's Ordini del cliente runs for 000022 and MI, not for "
                "the values the menu had"):
        # The cursor ends in Codice cliente: the bar offers the customer's orders for the name the screen shows.
        typed(j, field(j, "Ragione sociale"), "MI")
        typed(j, field(j, "Codice cliente"), "22")
        mark = j.mark()
        j.click(j.find("push button", "Ordini del cliente", within=services))
        sent = j.wait_request("STARTSEC", after=mark, where=lambda e: "CUSTORD" in (e.get("body") or ""))
        assert re.fullmatch(r"CALL PGM\(KVDEMO/CUSTORD\) PARM\('000022' 'MI *'\)", j.head(sent, "CMD")), \
            j.head(sent, "CMD")
        kvjourney.command_started(j)

    with j.step("a right click on Codice cliente opens its menu: calculator, properties, help, copy, paste"):
        customer = field(j, "Codice cliente")
        j.click(customer)
        mark = popups.mark()
        menu = popups.menu_of(customer, keep=True)
        items = j.names("menu item", menu)
        for wanted in ("Calcolatrice (ALT+X)", "Proprietà", "Help", "Copia", "Incolla"):
            assert wanted in items, items
        j.key("Escape")
        j.wait_for(lambda: not j.showing(menu), what="the menu to close")

    with j.step("once the menu is closed with Esc, Tab moves the focus on from Codice cliente"):
        customer = field(j, "Codice cliente")
        j.wait_for(lambda: j.focused() is not None and kvjourney.extents(j.focused()) == kvjourney.extents(customer),
                   what="the focus back in Codice cliente")
        j.key("Tab")
        j.wait_for(lambda: j.focused() is not None and j.focused().getRoleName() == "text"
                   and kvjourney.extents(j.focused()) != kvjourney.extents(customer),
                   what="the focus in the next field")

    with j.step("the right click opens the field's menu alone"):
        # The focus moved on (the step before): the right click and the Esc were handled long before.
        one_menu_only(j, popups, mark + 1)

    with j.step("Proprietà shows the field CUSTNO on the tabs Campo and Modello"):
        j.click(field(j, "Codice cliente"))
        choose(j, popups, popups.menu_of(field(j, "Codice cliente")), "Proprietà")
        dialog = j.find("dialog", "Proprietà")
        j.find("page tab", "Campo", within=dialog)
        j.find("page tab", "Modello", within=dialog)
        assert j.text(j.find("text", "Nome", within=dialog)) == "CUSTNO"
        assert j.text(j.find("text", "Descrizione", within=dialog)) == "Codice cliente"
        assert j.text(j.find("text", "N. Caratteri", within=dialog)) == "6"
        # The kind of control (an input field) and its style, each in its own box; the format without KV.
        shown = {label: j.text(j.find("text", label, within=dialog))
                 for label in ("Tipo Campo", "Tipo Controllo", "Stile", "Formato")}
        assert shown == {"Tipo Campo": "N", "Tipo Controllo": "1", "Stile": "1342177280", "Formato": "ENTRY"}, shown
        mark = popups.mark()
        j.click(j.find("push button", "Ok", within=dialog))
        j.gone("dialog", "Proprietà")
        one_menu_only(j, popups, mark)

    with j.step("Help opens Gestione Help with the field's help classes"):
        j.click(field(j, "Codice cliente"))
        mark = popups.mark()
        j.click(j.find("menu item", "Help", within=popups.menu_of(field(j, "Codice cliente"))))
        dialog = j.find("dialog", "Gestione Help")
        tree = j.find("tree", within=dialog)
        for cell in ("CUSTNO", "Codice cliente"):
            j.find("table cell", cell, within=tree)
        mark = popups.mark()
        j.click(j.find("push button", "Annulla", within=dialog))
        j.gone("dialog", "Gestione Help")
        one_menu_only(j, popups, mark)

    with j.step("Copia on Codice cliente and Incolla on Ragione sociale carry the typed number"):
        customer = field(j, "Codice cliente")
        name = field(j, "Ragione sociale")
        typed(j, customer, "4711")
        j.click(name)
        j.key("ctrl+a", "BackSpace")
        j.wait_for(lambda: not j.text(name).strip(), what="Ragione sociale empty")
        choose(j, popups, popups.menu_of(customer), "Copia")
        choose(j, popups, popups.menu_of(name), "Incolla")
        j.wait_for(lambda: j.text(name).strip() == "4711",
                   what=lambda: "4711 in Ragione sociale (it holds %r)" % j.text(name))

    with j.step("Proprietà on Codice cliente shows the number typed into it as the current value on the tab Modello"):
        customer = field(j, "Codice cliente")
        typed(j, customer, "4711")
        choose(j, popups, popups.menu_of(customer), "Proprietà")
        dialog = j.find("dialog", "Proprietà")
        j.click(j.find("page tab", "Modello", within=dialog))
        j.wait_for(lambda: j.text(j.find("text", "Valore Corrente", within=dialog)) == "4711",
                   what=lambda: "4711 as Valore Corrente (it shows %r)"
                   % j.text(j.find("text", "Valore Corrente", within=dialog)))
        mark = popups.mark()
        j.click(j.find("push button", "Ok", within=dialog))
        j.gone("dialog", "Proprietà")
        one_menu_only(j, popups, mark)

    with j.step("Comandi on Ragione sociale's menu is greyed while no command applies to the empty field, "
                "and offered once a name is typed"):
        def commands_entry(name):
            menu = popups.menu_of(name, keep=True)
            enabled = "enabled" in j.states(j.find("menu item", "Comandi", within=menu))
            j.key("Escape")
            j.wait_for(lambda: not j.showing(menu), what="the menu to close")
            return enabled
        name = field(j, "Ragione sociale")
        j.click(name)
        j.key("ctrl+a", "BackSpace")
        j.wait_for(lambda: not j.text(name).strip(), what="Ragione sociale empty")
        assert not commands_entry(name), "Comandi is offered on the empty Ragione sociale"
        typed(j, name, "ROSSI")
        assert commands_entry(name), "Comandi is greyed on Ragione sociale holding a name"

    with j.step("Alt pressed and released alone leaves the cursor in Codice cliente: the keys typed next go into it"):
        customer = field(j, "Codice cliente")
        j.click(customer)
        in_field(j, customer)
        j.key("alt", "ctrl+a", "5")
        j.wait_for(lambda: j.text(customer).strip() == "5", what="5 in Codice cliente")

    with j.step("Alt+X on Codice cliente opens the calculator, its result goes into the field"):
        customer = field(j, "Codice cliente")
        j.click(customer)
        in_field(j, customer)
        mark = popups.mark()
        j.key("alt+x")
        calculator = popups.wait(mark, "frame")
        for button in "12+3=":
            j.click(j.find("push button", button, within=calculator))
        j.wait_for(lambda: j.text(j.find("label", None, within=calculator)).strip() == "15",
                   what="15 in the calculator")
        j.key("Return")
        j.wait_for(lambda: j.text(customer).strip() == "15", what="15 in Codice cliente")

    with j.step("Cerca on Ragione sociale's menu puts its search value and sends it: the list comes"):
        name = field(j, "Ragione sociale")
        j.click(name)
        j.key("ctrl+a", "BackSpace")
        j.wait_for(lambda: not j.text(name).strip(), what="Ragione sociale empty")
        mark = j.mark()
        choose(j, popups, popups.menu_of(name), "Cerca")
        sent = j.wait_request("PROCEED", after=mark)
        assert j.head(sent, "DSPAID") == ENTER_AID, j.head(sent, "DSPAID")
        assert re.search(r"<CUSTNAME[^>]*>%</CUSTNAME>", sent["body"]), sent["body"][-600:]
        j.find("table cell", "Rossi Forniture S.r.l.", within=session)
        j.click(j.find("label", "Anagrafica clienti - Elenco", within=session))
        mark = j.mark()
        j.key("F12")
        j.wait_request("PROCEED", after=mark, where=lambda e: j.head(e, "DSPAID") == F12_AID)
        j.gone("table", within=session)

    with j.step("back on the entry screen its fields are still named by their labels"):
        field(j, "Codice cliente")
        j.wait_for(lambda: {"Codice cliente", "Ragione sociale"} <= set(j.names("text", j.find("form", within=session))),
                   what="the fields named Codice cliente and Ragione sociale")
        j.find("combo box", "Provincia", within=session)

    with j.step("Cerca once more, back from the list: the list has the cursor, the status bar names its format, "
                "and 5 with Enter sends the option of the first customer"):
        name = field(j, "Ragione sociale")
        j.click(name)
        in_field(j, name)
        j.key("ctrl+a", "BackSpace")
        j.wait_for(lambda: not j.text(name).strip(), what="Ragione sociale empty")
        choose(j, popups, popups.menu_of(name), "Cerca")
        grid = j.find("table", within=session)
        j.find("table cell", "Rossi Forniture S.r.l.", within=grid)
        j.wait_for(lambda: j.current_place(grid) == (0, 0), what="the cursor in the first customer's option")
        j.find("label", "KVLIST", within=status)
        j.type("5")
        sent = j.send("Return", "KVLISTCTL", ENTER_AID)
        assert j.sent_rows(sent).get("1", {}).get("OPT") == "5", j.sent_rows(sent)
        j.find("label", "Telefono . . :", within=session)
        j.send("F12", "KVDETAIL", F12_AID)
        j.gone("label", "Telefono . . :", within=session)
        j.click(j.find("label", "Anagrafica clienti - Elenco", within=session))
        j.send("F12", "KVLISTCTL", F12_AID)
        j.gone("table", within=session)
        field(j, "Codice cliente")

    with j.step("Provincia is a combo box showing MI"):
        province = field(j, "Provincia", role="combo box")
        assert j.text(j.find("text", within=province)) == "MI", j.text(j.find("text", within=province))

    with j.step("a right click on Provincia opens its field menu"):
        province = field(j, "Provincia", role="combo box")
        j.click(province)
        menu = popups.menu_of(province, keep=True)
        items = j.names("menu item", menu)
        mark = popups.mark()
        j.key("Escape")
        j.wait_for(lambda: not j.showing(menu), what="the menu to close")
        one_menu_only(j, popups, mark)
        assert "Proprietà" in items and "Help" in items, items

    with j.step("Copia on Provincia's menu copies MI, and Incolla puts it into Ragione sociale"):
        province = field(j, "Provincia", role="combo box")
        name = field(j, "Ragione sociale")
        j.click(name)
        j.key("ctrl+a", "BackSpace")
        j.wait_for(lambda: not j.text(name).strip(), what="Ragione sociale empty")
        choose(j, popups, popups.menu_of(province), "Copia")
        choose(j, popups, popups.menu_of(name), "Incolla")
        j.wait_for(lambda: j.text(name).strip() == "MI",
                   what=lambda: "MI in Ragione sociale (it holds %r)" % j.text(name))

    with j.step("Codice cliente dragged onto Ragione sociale runs the drag-and-drop command on the host"):
        typed(j, field(j, "Codice cliente"), "15")
        mark = j.mark()
        j.drag(field(j, "Codice cliente"), field(j, "Ragione sociale"))
        sent = j.wait_request("START", after=mark, where=lambda e: html.unescape(j.head(e, "CMD") or "").startswith(
            "<CMD1>CALL PGM(KVDEMO/CUSTCPY)"))
        assert sent["status"] == 200, sent["status"]
        # The command names the customer dragged and the name it was dropped on.
        command = html.unescape(j.head(sent, "CMD"))
        assert command.startswith("<CMD1>CALL PGM(KVDEMO/CUSTCPY) PARM('000015' '%-30s')</CMD1>" % "MI"), command

    with j.step("4711 typed into Codice cliente just before, its drag onto Ragione sociale copies customer 004711 "
                "to the name BIANCHI typed there"):
        customer = field(j, "Codice cliente")
        name = field(j, "Ragione sociale")
        typed(j, customer, "4711")
        # The name typed last: the press that starts the drag never makes a double click with the click
        # that went into the field.
        typed(j, name, "BIANCHI")
        mark = j.mark()
        j.drag(customer, name)
        sent = j.wait_request("START", after=mark,
                              where=lambda e: "KVDEMO/CUSTCPY" in html.unescape(j.head(e, "CMD") or ""))
        text = html.unescape(j.head(sent, "CMD"))
        assert re.search(r"<CMD1>CALL PGM\(KVDEMO/CUSTCPY\) PARM\('004711' 'BIANCHI *'\)</CMD1>", text), text

    with j.step("Codice cliente dragged onto the services bar's Elimina sends the customer's delete to the host"):
        customer_onto_elimina(j, services)

    with j.step("Codice cliente dragged onto Elimina once more finds it on the bar again and sends the delete again"):
        customer_onto_elimina(j, services)

    with j.step("Alt+A shows the drill-down bar; Statistiche cliente starts on the host for the customer typed"):
        customer = field(j, "Codice cliente")
        typed(j, customer, "15")
        j.key("alt+a")
        button = j.find("push button", re.compile(r"Statistiche cliente"), within=j.main_window)
        mark = j.mark()
        j.click(button)
        sent = j.wait_request(None, after=mark, where=lambda e: "KVDEMO/CUSTSTA" in (e.get("body") or ""))
        assert sent["status"] == 200, sent["status"]
        assert j.head(sent, "CMD") == "CALL PGM(KVDEMO/CUSTSTA) PARM('000015')", j.head(sent, "CMD")
        kvjourney.command_started(j)

    with j.step("the tool bar's buttons show their tips"):
        bar = j.find("tool bar", "ToolBar")
        buttons = j.find_all("push button", None, bar)
        names = [b.name for b in buttons]
        for wanted in ("Aiuto", "Copia", "Incolla", "Stampa videata", "Casella di stampa", "Info connessione"):
            assert wanted in names, names
        for b in buttons:
            assert re.sub(r"<[^>]+>", "", b.description or "").strip() == b.name, (b.name, b.description)
        # The pointer resting on a button shows its tip, a small window of its own at the pointer.
        for wanted in ("Aiuto", "Info connessione"):
            x, y = j.centre(j.find("push button", wanted, within=bar))
            j.move_to(x, y)
            j.move_to(x + 1, y)
            j.wait_for(lambda: wanted in [re.sub(r"<[^>]+>", "", t or "").strip() for t in j.tips()],
                       what=lambda: "the tip %r (tips showing: %s)" % (wanted, j.tips()))

    with j.step("a double click on the document Elenco clienti fetches it once, and with no program for it a box "
                "says in Italian where the file was saved"):
        # The journey's desktop is a fresh one: nothing there opens the text document.
        link = j.find("label", "/kvdemo/clienti.txt", within=session)
        mark = j.mark()
        j.double_click(link)
        box = j.find("alert")
        j.find("label", re.compile(r"^Nessun programma del desktop apre questo documento\.\n\nIl file \u00e8 salvato "
                                   r"in:\n/\S.*/clienti\.txt$"), within=box)
        # Both clicks were handled before the box came: the document was fetched for one of them only.
        fetched = [e for e in j.gateway_log()[mark:] if (e.get("path") or "").endswith("/kvdemo/clienti.txt")
                   or e.get("query", {}).get("IFSOBJNAME") == "/kvdemo/clienti.txt"]
        assert len(fetched) == 1, fetched
        j.click(j.find("push button", "OK", within=box))
        j.gone("alert")

    with j.step("a right click beside the fields offers Help and the font sizes; Font 12 draws the form larger"):
        # Typed before the change, the cursor left after BIA: the form drawn again keeps both.
        typed(j, field(j, "Codice cliente"), "4242")
        typed(j, field(j, "Ragione sociale"), "BIANCHI")
        j.key("Left", "Left", "Left", "Left")
        customer = field(j, "Codice cliente")
        before = customer.queryComponent().getExtents(kvjourney.pyatspi.DESKTOP_COORDS)
        fe = form.queryComponent().getExtents(kvjourney.pyatspi.DESKTOP_COORDS)
        x, y = fe.x + fe.width - 30, fe.y + fe.height // 2
        mark = popups.mark()
        j.move_to(x, y)
        j.xdotool("click", "3")
        menu = popups.wait(mark, keep=True)
        items = j.names("menu item", menu)
        assert "Help" in items and "Selezione Font" in items, items
        j.click(j.find("menu item", "Selezione Font", within=menu))
        fonts = popups.wait(mark + 1)
        sizes = j.names("menu item", fonts)
        assert "Font 7" in sizes and "Font 16" in sizes, sizes
        j.click(j.find("menu item", "Font 12", within=fonts))

        def grown():
            heights = [t.queryComponent().getExtents(kvjourney.pyatspi.DESKTOP_COORDS).height
                       for t in j.find_all("text", None, session)]
            return heights and min(heights) > before.height
        j.wait_for(grown, what="the form drawn again in the other font")

    with j.step("after Font 12 the fields show what was typed, the cursor stays in Ragione sociale, and Enter sends it"):
        name = field(j, "Ragione sociale")
        j.wait_text(lambda: field(j, "Codice cliente"), lambda t: t.strip() == "4242", "4242 in Codice cliente")
        j.wait_text(lambda: field(j, "Ragione sociale"), lambda t: t.strip() == "BIANCHI", "BIANCHI in Ragione sociale")
        in_field(j, name)
        caret = name.queryText().caretOffset
        assert caret == 3, "the cursor stands at %d in Ragione sociale, not after BIA" % caret
        sent = j.send("Return", "KVENTRY", ENTER_AID)
        assert (j.sent_field(sent, "CUSTNO") or "").lstrip("0") == "4242", j.sent_field(sent, "CUSTNO")
        assert (j.sent_field(sent, "CUSTNAME") or "").strip() == "BIANCHI", j.sent_field(sent, "CUSTNAME")
