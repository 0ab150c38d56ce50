"""The customer list's grid as its user works it with the mouse: the grid's menus and "Verifica
Allegati", the row heading's commands, the document cell, customers dragged onto the services bar, a
column moved by its heading and the wheel past the last customer."""

import base64
import json
import re
import time

import kvjourney

LIST_TITLE = "Anagrafica clienti - Elenco"
FIRST_MESSAGE = "Elenco clienti aggiornato al 15/01/2024"
SECOND_MESSAGE = "Cliente 104 bloccato per insoluti"
ENTER_AID = "F1"
F6_AID = "36"
F12_AID = "3C"
LISTS = "Lists, SQL grids and the settings bar as a user works them"
POPUPS = "Popups, links, sessions and dialogs as a user meets them"


def drag_onto_service(j, session, bar, number, service="Elimina"):
    """The selected customers pulled away by the row heading `number`: out of the grid the drag offers the
    services its commands carry on the bar, and the service's button is dropped on once there."""
    x0, y0 = j.centre(j.row_heading(session, number))
    j.move_to(x0, y0)
    j.xdotool("mousedown", "1")
    try:
        for i in range(1, 13):
            j.xdotool("mousemove", str(x0), str(y0 - (y0 - 60) * i // 12))
            time.sleep(0.03)
        button = j.find("push button", service, within=bar)
        x1, y1 = j.centre(button)
        for i in range(1, 7):
            j.xdotool("mousemove", str(x0 + (x1 - x0) * i // 6), str(60 + (y1 - 60) * i // 6))
            time.sleep(0.03)
        # A few small moves over the button: the toolkit hears where the drag is before the release.
        for dx in (2, -2, 1):
            j.xdotool("mousemove", str(x1 + dx), str(y1))
            time.sleep(0.1)
    finally:
        j.xdotool("mouseup", "1")


# The desktop has a browser of its own here: an opener that notes what it is asked to open.
with kvjourney.Journey("customer_grid", opener=True) as j:
    popups = kvjourney.Popups(j)
    session = grid = status = None
    keys_bar = j.find("tool bar", "Function Keys Bar")

    with j.step("Enter on the entry screen brings the customer list, its customers in a grid under headings"):
        session = j.find("frame", re.compile(r"^KESTRAV400 Session"), within=j.main_window)
        j.find("combo box", within=session)
        j.send("Return", "KVENTRY", ENTER_AID)
        j.find("label", LIST_TITLE, within=session)
        grid = j.find("table", within=session)
        j.find("table cell", "Ferrari Trasporti S.p.A.", within=grid)
        headings = [h for h in j.names("table column header", grid) if h]
        assert headings[:4] == ["OPZ", "CODICE", "RAGIONE SOCIALE", "CITTÀ"], headings

    with j.step("a right click on a customer's name opens its cell menu at the mouse: its commands, Proprietà and Help"):
        j.click(j.find("table cell", "Rossi Forniture S.r.l.", within=grid))
        name = j.find("table cell", "Esposito Costruzioni", within=grid)
        menu = popups.open(lambda: j.right_click(name), 3)
        got = j.items(menu)
        menu_x, menu_y = kvjourney.extents(menu)[:2]
        popups.close_all()
        assert "Comandi" in got and got[-2:] == ["Proprietà", "Help"], got
        click_x, click_y = j.centre(name)
        assert abs(menu_x - click_x) <= 8 and abs(menu_y - click_y) <= 8, ((menu_x, menu_y), (click_x, click_y))

    with j.step("a right click on the grid's corner opens the grid's menu"):
        popups.close_all()
        rows_before = j.snapshot(j.find("table", within=session))
        # The corner: above the row headings, beside the column headings.
        _, corner_y = j.centre(j.find("table column header", "OPZ", within=grid))
        corner_x, _ = j.centre(j.row_heading(session, 1))

        def right_click_corner():
            j.click_at(corner_x, corner_y, button=3)
        menu = popups.open(right_click_corner)
        got = j.items(menu)
        assert "Verifica Allegati" in got, got

    with j.step("Verifica Allegati offers the customers' attachment command and asks the host about each customer"):
        offered = popups.open(lambda: j.click(j.find("menu item", "Verifica Allegati", within=menu)))
        assert j.items(offered) == ["Documenti del cliente"], j.items(offered)
        mark = j.mark()
        j.click(j.find("menu item", "Documenti del cliente", within=offered))
        j.wait_for(lambda: j.gateway_requests("EXECSCMD", after=mark), what="the host's list program to run")
        # The list the host's program reads: one line a customer of the grid, in the grid's order, each
        # naming that customer's documents.
        table = grid.queryTable()
        codice = [h.name for h in (table.getColumnHeader(c) for c in range(table.nColumns))].index("CODICE")
        numbers = [table.getAccessibleAt(r, codice).name.strip() for r in range(table.nRows)]
        numbers = [n for n in numbers if n]
        uploads = [e for e in j.gateway_log()[mark:] if (e.get("upload_name") or "").endswith("Input.txt")]
        assert len(uploads) == 1, [e.get("upload_name") for e in j.gateway_log()[mark:]]
        # The list goes as the host's records: 256 bytes each, in EBCDIC.
        raw = base64.b64decode(uploads[0]["body"])
        lines = [raw[i:i + 256].decode("cp500").rstrip("\0 ") for i in range(0, len(raw), 256)]
        assert lines == ["https://www.kvdemo.it/clienti/%06d" % int(n) for n in numbers], (numbers, lines)

    with j.step("the customers with attachments are marked in the grid"):
        popups.close_all()
        j.wait_for(lambda: j.snapshot(j.find("table", within=session)) != rows_before,
                   what="a mark drawn in the grid")

        # The host's answer marks the first and third customers: their row headings turn to the mark's
        # light orange behind red numbers; the second customer's stays as it was.
        def marked(number):
            return j.colour_count(j.row_heading(session, number),
                                  lambda r, g, b: r >= 235 and 185 <= g <= 230 and 130 <= b <= 185)
        j.wait_for(lambda: marked(1) > 20 and marked(3) > 20, what="customers 101 and 103 marked")
        assert marked(2) == 0, marked(2)

    with j.step("a right click on a customer's row heading opens its commands"):
        popups.close_all()
        j.click(j.find("table cell", "Rossi Forniture S.r.l.", within=grid))
        menu = popups.open(lambda: j.right_click(j.row_heading(session, 2)))
        got = j.items(menu)
        assert "Comandi" in got, got
        commands = popups.open(lambda: j.click(j.find("menu item", "Comandi", within=menu)))
        orders = popups.open(lambda: j.click(j.find("menu item", "Ordini", within=commands)))
        assert "Visualizza ordini" in j.items(orders), j.items(orders)

    with j.step("Ordini/Visualizza ordini starts that customer's orders on the host by its hidden key"):
        mark = j.mark()
        j.click(j.find("menu item", "Visualizza ordini", within=orders))
        started = j.wait_request("STARTSEC", after=mark,
                                 where=lambda e: "ORDDSP" in (e.get("body") or ""))
        assert j.head(started, "CMD") == "CALL PGM(KVDEMO/ORDDSP) PARM('CK000102')", j.head(started, "CMD")

    with j.step("the host's answer says the command started, OK closes it"):
        answer = j.find("label", "Comando interattivo lanciato correttamente.")
        j.click(j.find("push button", "OK", within=answer.parent))
        j.gone("label", "Comando interattivo lanciato correttamente.")

    with j.step("a right click on a customer's code offers its help topic Scheda cliente"):
        popups.close_all()
        code = j.find("table cell", re.compile(r"^0*103$"), within=grid)
        menu = popups.open(lambda: j.right_click(code))
        got = j.items(menu)
        assert "Scheda cliente" in got and got[-2:] == ["Proprietà", "Help"], got

    with j.step("Scheda cliente starts that customer's card on the host"):
        mark = j.mark()
        j.click(j.find("menu item", "Scheda cliente", within=menu))
        started = j.wait_request("STARTSEC", after=mark, where=lambda e: "CUSTINF" in (e.get("body") or ""))
        assert re.fullmatch(r"CALL PGM\(KVDEMO/CUSTINF\) PARM\('0*103'\)", j.head(started, "CMD")), \
            j.head(started, "CMD")
        answer = j.find("label", "Comando interattivo lanciato correttamente.")
        j.click(j.find("push button", "OK", within=answer.parent))
        j.gone("label", "Comando interattivo lanciato correttamente.")

    with j.step("the first customer's Documento cell offers Salva con Nome"):
        popups.close_all()
        document = j.find("table cell", "/kvdemo/docs/ord101.pdf", within=grid)
        j.click(document)
        menu = popups.open(lambda: j.right_click(document))
        found = set(j.items(menu))
        for sub in [i for i in j.find_all("menu item", None, menu) if i.name in ("Comandi",)]:
            found |= set(j.items(popups.open(lambda: j.click(sub))))
        assert "Salva con Nome" in found, found
        popups.close_all()

    with j.step("customers dragged onto a services bar button send their commands together"):
        j.click(j.row_heading(session, 1))
        j.xdotool("keydown", "shift")
        try:
            j.click(j.row_heading(session, 3))
        finally:
            j.xdotool("keyup", "shift")
        bar = j.find("tool bar", "Services Commands Bar")
        mark = j.mark()
        # The three customers pulled away by the second one's row heading; the customers' drag commands
        # delete (Elimina cliente) and copy.
        drag_onto_service(j, session, bar, 2)
        started = j.wait_request("STARTSEC", after=mark)
        # One request with the three customers' "Elimina cliente", each with its customer number.
        for n, number in enumerate(("101", "102", "103"), 1):
            assert re.search(r"<CMD%d>CALL PGM\(KVDEMO/CUSTDLT\) PARM\('000%s'\)</CMD%d>" % (n, number, n),
                             started["body"]), started["body"][-800:]
        assert "<CMD4>" not in started["body"], started["body"][-800:]

    with j.step("customers dragged a second time find the services on the bar again"):
        bar = j.find("tool bar", "Services Commands Bar")
        j.click(j.row_heading(session, 1))
        # The bar shows the customer's own commands, not the services of the last drag.
        j.gone("push button", "Elimina", within=bar)
        mark = j.mark()
        count = len(j.sessions())
        drag_onto_service(j, session, bar, 1)
        started = j.wait_request("STARTSEC", after=mark)
        assert re.search(r"<CMD1>CALL PGM\(KVDEMO/CUSTDLT\) PARM\('000101'\)</CMD1>", started["body"]), \
            started["body"][-800:]
        assert "<CMD2>" not in started["body"], started["body"][-800:]
        # The delete program runs and ends without a screen of its own: no session window stays for it.
        j.wait_for(lambda: any(e.get("answer") == "ended.xml" for e in j.gateway_requests("STARTSEC", mark)),
                   what="the host's answer that the delete program ended")
        j.wait_for(lambda: len(j.sessions()) == count, what="no session window left for the ended program")

    with j.step("a column dragged by its heading keeps its new place and its width"):
        def headings():
            heads = {h.name: h for h in j.find_all("table column header", None, grid) if h.name}
            return {"CITTÀ", "CODICE", "RAGIONE SOCIALE"} <= heads.keys() and heads
        heads = j.wait_for(headings, what="the headings CITTÀ, CODICE and RAGIONE SOCIALE")
        city, number = heads["CITTÀ"], heads["CODICE"]
        width = kvjourney.extents(city)[2]
        name_x = kvjourney.extents(heads["RAGIONE SOCIALE"])[0]
        j.drag(city, number)
        def moved():
            now = {h.name: kvjourney.extents(h) for h in j.find_all("table column header", None, grid) if h.name}
            return now["CITTÀ"][0] < now["CODICE"][0] and now
        now = j.wait_for(moved, what="CITTÀ before CODICE")
        assert now["CITTÀ"][2] == width, (now["CITTÀ"], width)
        assert now["RAGIONE SOCIALE"][0] > name_x, now

    with j.step("the wheel past the last customer loads the next page: its customers show under the first page's"):
        mark = j.mark()
        last = j.find("table cell", "Ferrari Trasporti S.p.A.", within=grid)
        j.click_at(*j.centre(last), button=5)
        j.wait_request("ROLLNEXT", after=mark, where=lambda e: j.head(e, "KVSFLROLL") == "KVLIST")
        # The next page's first and last customers, the first page's first one still there.
        for name in ("Ricci Meccanica S.n.c.", "Bruno Tessuti S.r.l.", "Rossi Forniture S.r.l."):
            j.find("table cell", name, within=grid)

    with j.step("after the roll the cursor stands on the next page's first customer"):
        # The view could not scroll (every customer fits): the cursor still goes to the page rolled to.
        j.wait_for(lambda: j.current_place(grid) == (4, 0), what="the cursor on Ricci Meccanica's option")

    with j.step("a click in the white row below the customers leaves the cursor where it was"):
        # The white row under the last customer says more are to come: it is no record.
        x, y, w, h = kvjourney.extents(j.row_heading(session, 8))
        cell_x = j.centre(j.find("table cell", "Bruno Tessuti S.r.l.", within=grid))[0]
        j.click_at(cell_x, y + h + h // 2)
        # Up, handled after the click, moves from wherever the click left the cursor: one record above
        # Ricci Meccanica's only if the click left it there. Down brings it back.
        j.key("Up")
        j.wait_for(lambda: j.current_place(grid) == (3, 0),
                   what=lambda: "the cursor one record above Ricci Meccanica's option (it is at %s)" % (
                       j.current_place(grid),))
        j.key("Down")
        j.wait_for(lambda: j.current_place(grid) == (4, 0), what="the cursor back on Ricci Meccanica's option")

    with j.step("the wheel past the last page shows the last customers, no blank rows while customers are above"):
        mark = j.mark()
        j.click_at(*j.centre(j.find("table cell", "Bruno Tessuti S.r.l.", within=grid)), button=5)
        j.wait_request("ROLLNEXT", after=mark, where=lambda e: j.head(e, "SFLLASTRRN") == "8")
        j.find("table cell", "Mancini Edilizia", within=grid)
        # The last page came: the wheel goes on over the grid as over any list.
        j.click_at(*j.centre(grid), button=5)
        # The grid's lowest row shows a customer's text, not the blank rows after the last one (the grid
        # is lower than the twelve customers, so customers stand above the view).
        gx, gy, gw, gh = kvjourney.extents(grid)

        def text_in_lowest_row():
            strip = j.pixels(gx + 40, gy + gh - 45, gw - 70, 41)
            return sum(1 for row in strip for r, g, b in row if r < 100 and g < 100 and b < 100)
        try:
            j.wait_for(lambda: text_in_lowest_row() > 30, what="a customer in the grid's lowest row")
        except kvjourney.JourneyError:
            raise AssertionError("the grid's lowest row shows %d dark points" % text_in_lowest_row()) from None
        # Back up to the first customers, where the row headings are for the steps that follow.
        j.click_at(*j.centre(grid), button=4)

    with j.step("a double click on a customer's row heading sends its option 5 with Enter: the host opens it"):
        popups.close_all()
        heading = j.row_heading(session, 2)
        mark = j.mark()
        j.double_click(heading)
        sent = j.wait_request("PROCEED", after=mark)
        assert (j.head(sent, "MSTFMTN"), j.head(sent, "DSPAID")) == ("KVLISTCTL", ENTER_AID), \
            (j.head(sent, "MSTFMTN"), j.head(sent, "DSPAID"))
        rows = j.sent_rows(sent)
        assert rows.get("2", {}).get("OPT") == "5", rows
        assert all(fields.get("OPT", "").strip() == "" for rrn, fields in rows.items() if rrn != "2"), rows
        j.find("label", "Telefono . . :", within=session)

    with j.step("a click on the detail window's web link hands www.kestrav400.it to the desktop's browser, "
                "asking nothing of the host"):
        link = j.find("link", "www.kestrav400.it", within=session)
        mark = j.mark()
        j.click(link)
        j.wait_for(lambda: "http://www.kestrav400.it" in j.opened(), what="the browser asked for the site")
        # Neither an object lookup nor anything naming the site (the logo beside it may be fetched).
        asked = [e for e in j.gateway_requests(after=mark)
                 if j.action_of(e) == "GETIFSOBJ" or "kestrav400.it" in json.dumps(e).lower()]
        assert asked == [], asked

    with j.step("F12 typed after the link's click reaches the host: the detail window closes"):
        j.send("F12", "KVDETAIL", F12_AID)
        j.gone("label", "Telefono . . :", within=session)
        j.find("table cell", "Bianchi & Figli", within=j.find("table", within=session))
