"""SQL and query windows: F9 on the entry screen shows the orders from the customer shown onwards, run by
the query program; an order's row heading opens it in the record dialog, whose "Salva" sends a changed
quantity; F11 shows two query tabs, each starting its query when chosen; with /P the menu "Comandi" offers
"Generic Query Prompt", whose query window shows the result of the statement typed, opens a row in the
record dialog and closes with F3 or "Esci"; "Strumenti" lists "Fast Query"."""

import re

import kvjourney

LISTS = "Lists, SQL grids and the settings bar as a user works them"
ENTER_AID = "F1"
F9_AID = "39"
F11_AID = "3B"
F12_AID = "3C"
ORDERS = "SELECT CUSTNO, NAME, CITY, QTY FROM KVDEMO/ORDINI"
# The statement typed into the query prompt: the orders, with the option block naming the host file whose
# field QTY may be updated.
TYPED = ORDERS + " <?650(KVDEMO/ORDINI:QTY;)?>"
ROWS = [("1", "Rossi Forniture Srl", "Milano", "120"),
        ("2", "Bianchi & Figli Spa", "Torino", "45"),
        ("3", "Verdi Trasporti", "L'Aquila", "300"),
        ("4", "Neri Alimentari", "Bari", "18"),
        ("5", "Gialli Arredamenti", "Firenze", "72")]
HEADINGS = ["CLIENTE", "RAGIONE SOCIALE", "CITTÀ", "QUANTITÀ"]
QUERY_TITLE = "KESTRAV400 Query Session"


def proceed(j, mark, aid):
    return j.wait_request("PROCEED", after=mark, where=lambda e: j.head(e, "DSPAID") == aid)


def key_on_entry(j, session, key, aid, title):
    """A function key on the entry screen: the host gets it from KVENTRY and the screen titled `title`
    shows. Answers the mark taken before the key."""
    mark = j.mark()
    j.key(key)
    sent = proceed(j, mark, aid)
    assert j.head(sent, "MSTFMTN") == "KVENTRY", j.head(sent, "MSTFMTN")
    j.find("label", title, within=session)
    return mark


def back_to_entry(j, session, left, shown):
    """F12 leaves the screen of the format `left` for the entry screen, and what it showed (a `shown`) goes."""
    mark = j.mark()
    j.key("F12")
    sent = proceed(j, mark, F12_AID)
    assert j.head(sent, "MSTFMTN") == left, j.head(sent, "MSTFMTN")
    j.find("label", "Anagrafica clienti - Selezione", within=session)
    j.gone(shown, within=session)


def shows_rows(j, table):
    """The grid's headings and its five orders, cell by cell."""
    for heading in HEADINGS:
        j.find("table column header", heading, within=table)
    for row in ROWS:
        for cell in row:
            j.find("table cell", cell, within=table)


# What the statistics tabs' queries give today: the demo answers every statement but the orders' with the
# help classes' two rows.
# The statistics' tabs: the sales by region under their headings, and the orders of the customer shown.
REGION_CELLS = ("NORD", "24900.50", "CENTRO", "9640.25", "SUD", "19290.00")
ORDER_CELLS = ("101", "2024-01-08", "4500.00", "117", "6200.00", "132")


def tab_result(j, session, cells):
    """Waits for the showing tab's grid to show the query's result, cell by cell."""
    table = j.shows_cell(session, cells[0])
    for text in cells[1:]:
        j.find("table cell", text, within=table)
    assert not j.find_all("table cell", "Caricamento in corso...", table), "the placeholder still shows"


def query_window(j):
    """The query window's inside. The window itself may say it is not showing (Qt calls a sub-window that
    does not fit the work area off the screen), so it is looked for among all the work area's windows and
    its showing inside is searched instead. A helper the library lacks."""
    def found():
        area = j.find("layered pane", within=j.main_window)
        for i in range(area.childCount):
            child = area.getChildAtIndex(i)
            if child is not None and child.name == QUERY_TITLE and child.childCount:
                inner = child.getChildAtIndex(0)
                if inner is not None and j.showing(inner):
                    return inner
        return None
    return j.wait_for(found, what="the window %r" % QUERY_TITLE)


def query_window_there(j):
    area = j.find("layered pane", within=j.main_window)
    return any(c is not None and c.name == QUERY_TITLE
               for c in (area.getChildAtIndex(i) for i in range(area.childCount)))


def heading_clipped(j, header):
    """The side at which the heading's text is cut, None when it shows whole. A heading drawn whole keeps a
    margin of the heading's own colour inside its lines; a text wider than its column is cut at the margin's
    edge, so its letters fill the columns of pixels just inside the lines."""
    x, y, width, height = kvjourney.extents(header)
    rows = j.pixels(x, y + 2, width, height - 4)
    inked = [c for c in range(width) if any(sum(row[c]) < 300 for row in rows)]
    assert inked, "the heading %r shows no text" % header.name
    if inked[0] <= 2:
        return "left"
    if inked[-1] >= width - 3:
        return "right"
    return None


def names_screen(j, screen):
    """Waits for the status bar's format pane to name the screen's format; no other screen's format nor a
    query grid's model is named, and no field of the entry screen is shown. The bar's texts."""
    status = j.find("status bar", within=j.main_window)
    j.find("label", re.compile(r"^%s\s*$" % screen), within=status)
    shown = j.names("label", status)
    others = [n for n in shown if re.match(r"^(KV[A-Z]+|DSF_\w+)\s*$", n) and n.strip() != screen]
    assert not others and "MI" not in shown, shown
    return shown


def record_dialog(j):
    return j.wait_for(lambda: (lambda w: w if w is not None and w.name == "SQL Update" else None)(j.active_window()),
                      what="the record dialog to be the active window")


def change_quantity(j, dialog, old, new):
    """Double click on the quantity's value, type the new one over it, Enter."""
    values = j.find("table", within=dialog)
    j.double_click(j.find("table cell", old, within=values))
    j.type(new)
    j.key("Return")
    j.find("table cell", new, within=values)


def close_record_dialog(j, dialog):
    j.click(j.find("push button", "Esci", within=dialog))
    j.gone("dialog", "SQL Update")


def answer_box(j):
    """The box shown and its texts, read once it shows them."""
    alert = j.find("alert")
    texts = j.wait_for(lambda: [t for t in (j.text(l) for l in j.find_all("label", None, alert)) if t],
                       what="the box's text")
    return alert, texts


def quantity_of(j, table, name):
    """The quantity the grid shows in the row of the order's customer `name`, read in its own cell."""
    row, column = j.cell_place(j.find("table cell", name, within=table))
    cell = j.record_cell(table, row, column + 2)
    return cell.name if cell is not None else None


def esci_puts_back(j, table, heading, name, old, typed):
    """The order of row `heading` opened, its quantity `old` changed to `typed`, Esci without Salva: the grid
    shows `old` again, in the order's own cell, and nothing went to the host."""
    j.click(j.find("table row header", heading, within=table))
    dialog = record_dialog(j)
    change_quantity(j, dialog, old, typed)
    mark = j.mark()
    close_record_dialog(j, dialog)
    j.wait_for(lambda: quantity_of(j, table, name) == old,
               what="the grid to show the quantity %s again" % old)
    assert not j.find_all("table cell", typed, table), "the grid still shows %s" % typed
    sent = [j.action_of(e) for e in j.gateway_log()[mark:]]
    assert not sent, sent


with kvjourney.Journey("sql", client_args=["/P"]) as j:
    session = j.find("frame", re.compile(r"^KESTRAV400 Session"), within=j.main_window)
    grid = None

    with j.step("F9 on the entry screen shows the orders from the customer shown onwards under their headings"):
        j.find("text", "Codice cliente", within=session)
        mark = key_on_entry(j, session, "F9", F9_AID, "Anagrafica clienti - Ordini (SQL)")
        shown = j.find("label", re.compile(r"^ *\d+$"), within=session)
        customer = j.text(shown).strip()
        grid = j.find("table", within=session)
        shows_rows(j, grid)
        query = j.wait_request("SQLI", after=mark)
        statement = j.head(query, "CMD")
        assert statement.startswith(ORDERS + " WHERE CUSTNO &gt;= %s ORDER BY CUSTNO" % customer), statement

    with j.step("in the orders' grid the status bar names the orders' screen, not the grid's own model"):
        j.click(j.find("table cell", "Bianchi & Figli Spa", within=grid))
        names_screen(j, "KVSQLORD")

    with j.step("the orders' statement runs on a session of its own, for the screen's job"):
        # The query program posts the statement itself: not in the client's job, but naming it.
        assert j.head(query, "JOBNAME") == "", j.head(query, "JOBNAME")
        assert (j.head(query, "SRVJOB"), j.head(query, "SRVK18")) == ("QPADEV0001", "A1B2C3D4E5F6G7H8I9"), \
            (j.head(query, "SRVJOB"), j.head(query, "SRVK18"))
        assert query["encoding"] == "ebcdic" and query["status"] == 200, (query["encoding"], query["status"])
        j.wait_request("GETIFSOBJ", after=mark, where=lambda e: e["query"].get("IFSOBJNAME") == "/kvdemo/query/ordini.xml")

    with j.step("a click on an order's row heading opens it in the record dialog"):
        j.click(j.find("table row header", "3", within=grid))
        dialog = record_dialog(j)
        j.find("panel", "Dettaglio Record", within=dialog)
        values = j.find("table", within=dialog)
        for name, value in zip(HEADINGS, ROWS[2]):
            j.find("table cell", name, within=values)
            j.find("table cell", value, within=values)
        for button in ("Indietro", "Avanti", "Salva", "Esci"):
            j.find("push button", button, within=dialog)

    with j.step("a changed quantity is sent to the host with Salva, and the host's answer shown"):
        change_quantity(j, dialog, "300", "350")
        mark = j.mark()
        j.click(j.find("push button", "Salva", within=dialog))
        upload = j.wait_request("*UPLOAD", after=mark)
        body = upload["body"]
        assert '<FILE NAME="ORDINI" LIB="KVDEMO">' in body and '<SET FIELD="QTY">350</SET>' in body, body
        assert '<FIELD NAME="CUSTNO">3</FIELD>' in body and '<FIELD NAME="QTY">300</FIELD>' in body, body
        update = j.wait_request("EXECSCMD", after=mark)
        assert j.head(update, "CMD").startswith("CALL PGM(JXSQLUPD) PARM('%s'" % upload["upload_name"]), \
            (j.head(update, "CMD"), upload["upload_name"])
        alert, texts = answer_box(j)
        assert "Aggiornamento eseguito con successo." in texts, texts
        j.click(j.find("push button", "OK", within=alert))
        j.gone("alert")
        close_record_dialog(j, dialog)

    with j.step("Esci after a changed quantity sends nothing and the grid shows the host's quantity again"):
        esci_puts_back(j, grid, "4", "Neri Alimentari", "18", "99")

    with j.step("the order opened again shows the host's quantity, and Salva names it in the update's WHERE"):
        j.click(j.find("table row header", "4", within=grid))
        dialog = record_dialog(j)
        change_quantity(j, dialog, "18", "100")
        mark = j.mark()
        j.click(j.find("push button", "Salva", within=dialog))
        upload = j.wait_request("*UPLOAD", after=mark)
        body = upload["body"]
        assert '<SET FIELD="QTY">100</SET>' in body, body
        assert '<FIELD NAME="CUSTNO">4</FIELD>' in body and '<FIELD NAME="QTY">18</FIELD>' in body, body
        alert, texts = answer_box(j)
        assert "Aggiornamento eseguito con successo." in texts, texts
        j.click(j.find("push button", "OK", within=alert))
        j.gone("alert")
        close_record_dialog(j, dialog)

    with j.step("F12 leaves the orders for the entry screen"):
        j.click(j.find("table cell", "Verdi Trasporti", within=grid))
        back_to_entry(j, session, "KVSQLORD", "table")

    with j.step("F9 a second time shows the orders again in their grid, each result cell filled"):
        mark = key_on_entry(j, session, "F9", F9_AID, "Anagrafica clienti - Ordini (SQL)")
        query = j.wait_request("SQLI", after=mark)
        assert j.head(query, "CMD").startswith(ORDERS), j.head(query, "CMD")
        shows_rows(j, j.find("table", within=session))

    with j.step("Font 12 from the menu beside the orders draws them again, their grid with every result cell"):
        popups = kvjourney.Popups(j, always=False)
        form = j.find("form", within=session)
        label = kvjourney.extents(j.find("label", re.compile(r"^Dal cliente"), within=session))
        fe = kvjourney.extents(form)
        mark = popups.mark()
        j.move_to(fe.x + fe.width - 30, label.y + label.height // 2)
        j.xdotool("click", "3")
        menu = popups.wait(mark, keep=True)
        j.click(j.find("menu item", "Selezione Font", within=menu))
        fonts = popups.wait(mark + 1)
        sent = j.mark()
        j.click(j.find("menu item", "Font 12", within=fonts))
        # The form's controls are made again, the grid with them: its query runs again for the new grid.
        query = j.wait_request("SQLI", after=sent)
        assert j.head(query, "CMD").startswith(ORDERS), j.head(query, "CMD")
        shows_rows(j, j.find("table", within=session))
        j.click(j.find("table cell", "Bianchi & Figli Spa", within=j.find("table", within=session)))
        names_screen(j, "KVSQLORD")
        # Back to the entry screen, as the first time.
        back_to_entry(j, session, "KVSQLORD", "table")

    with j.step("F11 shows two query tabs, and the first one starts the sales by region"):
        mark = key_on_entry(j, session, "F11", F11_AID, "Anagrafica clienti - Statistiche")
        tabs = j.find("page tab list", within=session)
        assert [t.name for t in j.find_all("page tab", None, tabs)] == ["Vendite per regione", "Ordini del cliente"], \
            j.names("page tab", tabs)
        query = j.wait_request("SQLI", after=mark)
        assert j.head(query, "CMD") == "SELECT REGION, SUM(AMOUNT) FROM KVDEMO/VENDITE GROUP BY REGION", \
            j.head(query, "CMD")

    with j.step("the status bar names the statistics screen, and nothing of the entry screen"):
        names_screen(j, "KVSTATS")

    with j.step("the sales tab shows its query's result"):
        tab_result(j, session, REGION_CELLS)
        j.find("table column header", "REGIONE", within=session)
        j.find("table column header", "VENDUTO", within=session)

    with j.step("choosing the tab Ordini del cliente starts the customer's orders"):
        mark = j.mark()
        j.click(j.find("page tab", "Ordini del cliente", within=session))
        query = j.wait_request("SQLI", after=mark)
        # The statement's reference to the screen's customer number is replaced by its value.
        assert j.head(query, "CMD") == "SELECT ORDNO, ORDDATE, AMOUNT FROM KVDEMO/ORDINI WHERE CUSTNO = 1", \
            j.head(query, "CMD")

    with j.step("the orders tab shows its query's result"):
        tab_result(j, session, ORDER_CELLS)
        j.find("table column header", "IMPORTO", within=session)

    with j.step("F12 leaves the statistics for the entry screen"):
        back_to_entry(j, session, "KVSTATS", "page tab list")

    with j.step("Comandi > Generic Query Prompt asks for a statement"):
        popup = j.open_menu("Comandi")
        j.click(j.find("menu item", "Generic Query Prompt", within=popup))
        prompt = j.find("dialog", "Esecuzione Query")
        j.find("push button", "Ok", within=prompt)
        j.find("push button", "Annulla", within=prompt)

    with j.step("the statement typed runs on the host and the query window shows its result under its headings"):
        box = j.find("text", "Query", within=prompt)
        j.click(box)
        j.type(TYPED)
        j.wait_for(lambda: j.text(box) == TYPED, what="the statement in the prompt")
        mark = j.mark()
        j.click(j.find("push button", "Ok", within=prompt))
        j.gone("dialog", "Esecuzione Query")
        query = j.wait_request("SQLI", after=mark)
        assert j.head(query, "CMD") == TYPED.replace("<", "&lt;").replace(">", "&gt;"), j.head(query, "CMD")
        window = query_window(j)
        results = j.find("table", within=window)
        shows_rows(j, results)
        j.find("push button", "Esci", within=window)

    with j.step("the query window fits the work area, its title and its Esci button on the screen"):
        screen_w, screen_h = (int(v) for v in j.xdotool("getdisplaygeometry").split())
        area = j.find("layered pane", within=j.main_window).queryComponent().getExtents(kvjourney.pyatspi.DESKTOP_COORDS)
        frame = window.parent.queryComponent().getExtents(kvjourney.pyatspi.DESKTOP_COORDS)
        x, y = j.centre(j.find("push button", "Esci", within=window))
        assert x < screen_w and y < screen_h, "Esci at %d,%d on a %dx%d screen" % (x, y, screen_w, screen_h)
        assert frame.x + frame.width <= area.x + area.width and frame.y + frame.height <= area.y + area.height, \
            "the query window at %d,%d %dx%d in a work area at %d,%d %dx%d" % (
                frame.x, frame.y, frame.width, frame.height, area.x, area.y, area.width, area.height)

    with j.step("every column of the query window shows its heading whole"):
        j.screenshot("query-headings")
        for heading in HEADINGS:
            header = j.find("table column header", heading, within=results)
            clipped = heading_clipped(j, header)
            assert not clipped, "the heading %r is cut at its %s edge" % (heading, clipped)

    with j.step("Enter on a result cell stays in the query window: nothing goes to the host"):
        j.click(j.find("table cell", "Bianchi & Figli Spa", within=results))
        mark = j.mark()
        j.key("Return")
        # The next click is taken after the key: the record dialog opens over the window, no box before it.
        j.click(j.find("table row header", "2", within=results))
        dialog = record_dialog(j)
        close_record_dialog(j, dialog)
        sent = [(j.action_of(e), j.head(e, "MSTFMTN"), j.head(e, "DSPAID")) for e in j.gateway_log()[mark:]]
        assert not sent, sent
        assert query_window_there(j), "the query window closed"
        assert not j.alerts(), [a.name for a in j.alerts()]

    with j.step("a click on a result row's heading opens it in the record dialog"):
        j.click(j.find("table row header", "3", within=results))
        dialog = record_dialog(j)
        values = j.find("table", within=dialog)
        for name, value in zip(HEADINGS, ROWS[2]):
            j.find("table cell", name, within=values)
            j.find("table cell", value, within=values)

    with j.step("Salva sends the changed field to the host and shows its answer"):
        change_quantity(j, dialog, "300", "310")
        mark = j.mark()
        j.click(j.find("push button", "Salva", within=dialog))
        alert, texts = answer_box(j)
        try:
            upload = j.wait_request("*UPLOAD", after=mark)
            assert '<SET FIELD="QTY">310</SET>' in upload["body"], upload["body"]
            j.wait_request("EXECSCMD", after=mark)
            assert "Aggiornamento eseguito con successo." in texts, texts
        finally:
            j.click(j.find("push button", "OK", within=alert))
            j.gone("alert")

    with j.step("Esci after a change in the query window's record dialog sends nothing and puts the host's "
                "quantity back"):
        close_record_dialog(j, dialog)
        esci_puts_back(j, results, "4", "Neri Alimentari", "18", "99")
        j.click(j.find("table row header", "4", within=results))
        dialog = record_dialog(j)
        j.find("table cell", "18", within=j.find("table", within=dialog))

    with j.step("Esci leaves the record dialog, F3 closes the query window without a word to the host"):
        close_record_dialog(j, dialog)
        j.click(j.find("table cell", "Verdi Trasporti", within=results))
        mark = j.mark()
        j.key("F3")
        j.wait_for(lambda: not query_window_there(j), what="the query window to close")
        # The session's program goes on: F3 was the query window's, not the entry screen's. Enter afterwards
        # is the first key the host gets; F12 brings the entry screen back.
        j.find("label", "Anagrafica clienti - Selezione", within=session)
        j.click(j.find("label", "Anagrafica clienti - Selezione", within=session))
        later = j.send("Return", "KVENTRY", ENTER_AID)
        sent = [e for e in j.gateway_requests("PROCEED", after=mark) if e["seq"] < later["seq"]]
        assert not sent, [(j.head(e, "MSTFMTN"), j.head(e, "DSPAID")) for e in sent]
        j.find("label", "Anagrafica clienti - Elenco", within=session)
        j.send("F12", "KVLISTCTL", F12_AID)
        j.find("label", "Anagrafica clienti - Selezione", within=session)

    with j.step("a second statement opens the query window again with its own result"):
        popup = j.open_menu("Comandi")
        j.click(j.find("menu item", "Generic Query Prompt", within=popup))
        prompt = j.find("dialog", "Esecuzione Query")
        box = j.find("text", "Query", within=prompt)
        j.click(box)
        j.type(ORDERS)
        j.wait_for(lambda: j.text(box) == ORDERS, what="the statement in the prompt")
        mark = j.mark()
        j.click(j.find("push button", "Ok", within=prompt))
        j.gone("dialog", "Esecuzione Query")
        query = j.wait_request("SQLI", after=mark)
        assert j.head(query, "CMD") == ORDERS, j.head(query, "CMD")
        window = query_window(j)
        j.find("table cell", "Gialli Arredamenti", within=j.find("table", within=window))

    with j.step("Esci closes the query window"):
        esci = j.find("push button", "Esci", within=window)
        screen_w, screen_h = (int(v) for v in j.xdotool("getdisplaygeometry").split())
        x, y = j.centre(esci)
        assert x < screen_w and y < screen_h, "Esci at %d,%d, off the %dx%d screen" % (x, y, screen_w, screen_h)
        j.click(esci)
        j.wait_for(lambda: not query_window_there(j), what="the query window to close")

    with j.step("Strumenti lists Fast Query, grayed: the demo session does not offer it"):
        popup = j.open_menu("Strumenti")
        item = j.find("menu item", "Fast Query", within=popup)
        assert "enabled" not in j.states(item), j.states(item)
        j.key("Escape")
        j.gone("popup menu", within=j.find("menu bar", within=j.main_window))
