"""The customer list "Anagrafica clienti - Elenco" as its user works it: its status bar messages, the
headings' command marks, the keys through its grid, an option typed and sent, the customer's detail window
and its call, the options bar and the keys bar's buttons."""

import re

import kvjourney

LIST_TITLE = "Anagrafica clienti - Elenco"
FIRST_MESSAGE = "Elenco clienti aggiornato al 15/01/2024"
SECOND_MESSAGE = "Cliente 104 bloccato per insoluti"
ENTER_AID = "F1"
F6_AID = "36"
F12_AID = "3C"
LISTS = "Lists, SQL grids and the settings bar as a user works them"
POPUPS = "Popups, links, sessions and dialogs as a user meets them"
EVERY_PROMISE = "Journeys: every promise of the README, tried as a user tries it"


with kvjourney.Journey("customer_list", opener=True) as j:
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

    with j.step("the status bar shows the first host message in red on light yellow"):
        status = j.find("status bar", within=j.main_window)
        message = j.find("label", FIRST_MESSAGE, within=status)
        seen = j.snapshot(message)
        flat = [p for row in seen for p in row]
        light_yellow = sum(1 for r, g, b in flat if r > 235 and g > 235 and b < 215)
        red = sum(1 for r, g, b in flat if r > 170 and g < 90 and b < 90)
        assert light_yellow > len(flat) // 2, "light yellow in %d of %d points" % (light_yellow, len(flat))
        assert red > 20, "red text in %d points" % red

    with j.step("the status bar names the list's own format, not the entry screen's"):
        j.wait_for(lambda: j.find_all("label", re.compile(r"^KVLIST(CTL)?\s*$"), status), what="the list's format")
        assert not j.find_all("label", re.compile(r"^KVENTRY\s*$"), status), j.names("label", status)

    with j.step("the status bar's arrow panes step to the second message, stay on it at the end, and back"):
        panes = j.find_all("label", None, status)
        first = panes.index(j.find("label", FIRST_MESSAGE, within=status))
        # The first message shows with the down arrow grey: the up arrow steps to the other one, the down
        # arrow back.
        down, up = panes[first + 1], panes[first + 2]
        j.click(up)
        j.wait_for(lambda: j.names("label", status)[first] == SECOND_MESSAGE, what="the second message")
        # At the last message the up arrow leaves it showing. The click on a record after it is handled
        # after it: once that record has the cursor, the message pane has answered the arrow.
        j.click(up)
        j.click(j.find("table cell", "Bianchi & Figli", within=grid))
        j.wait_for(lambda: j.current_place(grid) is not None and j.current_place(grid)[0] == 1,
                   what=lambda: "the cursor on the second record (it is at %s)" % (j.current_place(grid),))
        assert j.names("label", status)[first] == SECOND_MESSAGE, j.names("label", status)
        j.click(down)
        j.wait_for(lambda: j.names("label", status)[first] == FIRST_MESSAGE, what="the first message again")

    with j.step("the headings of the columns with host commands carry their marks, the others none"):
        def red_points(heading):
            return sum(1 for row in j.snapshot(heading) for r, g, b in row if r > 170 and g < 90 and b < 90)
        def marks():
            heads = {h.name: h for h in j.find_all("table column header", None, grid) if h.name}
            return {"CODICE", "RAGIONE SOCIALE", "CITTÀ"} <= heads.keys() and \
                {name: red_points(h) for name, h in heads.items()}
        marked = j.wait_for(marks, what="the headings CODICE, RAGIONE SOCIALE and CITTÀ")
        # The customer number and the name carry the catalogue's commands; the option and the city none.
        assert marked["CODICE"] > 0 and marked["RAGIONE SOCIALE"] > 0, marked
        assert marked["CITTÀ"] == 0, marked

    with j.step("Left and Right walk the option cells from record to record"):
        j.click(j.find("table cell", "Rossi Forniture S.r.l.", within=grid))
        j.key("Left")
        j.wait_for(lambda: j.current_place(grid) == (0, 0), what="the cursor in the first record's option")
        j.key("Right")
        j.wait_for(lambda: j.current_place(grid) == (1, 0), what="the cursor in the second record's option")
        j.key("Right")
        j.wait_for(lambda: j.current_place(grid) == (2, 0), what="the cursor in the third record's option")
        j.key("Left")
        j.wait_for(lambda: j.current_place(grid) == (1, 0), what="the cursor back in the second record's option")

    with j.step("Tab and Shift+Tab leave the grid, the list's one input field, and come back to it"):
        # The form holds no other input field: Tab goes round to the grid and keeps its record; it never
        # walks the records as Right does. Right after each key tells where it left the cursor: on the
        # record after the one Tab came back to, and Left brings it back.
        for key in ("Tab", "shift+Tab"):
            j.key(key, "Right")
            j.wait_for(lambda: j.current_place(grid) == (2, 0),
                       what=lambda: "the cursor on the third record after %s and Right (it is at %s)" % (
                           key, j.current_place(grid)))
            j.key("Left")
            j.wait_for(lambda: j.current_place(grid) == (1, 0), what="the cursor back on the second record")

    with j.step("5 typed into the first customer's option and Enter send it: the customer's detail window opens"):
        j.key("Left")
        j.wait_for(lambda: j.current_place(grid) == (0, 0), what="the cursor in the first record's option")
        j.type("5")
        sent = j.send("Return", "KVLISTCTL", ENTER_AID)
        rows = j.sent_rows(sent)
        assert rows.get("1", {}).get("OPT") == "5", rows
        detail = j.find("label", "Telefono . . :", within=session).parent
        j.find("label", "Rossi Forniture S.r.l.", within=detail)
        j.find("label", "02 1234567", within=detail)
        first_box = tuple(kvjourney.extents(detail.parent))[2:]

    with j.step("F6 in the detail window sends F6: the client asks before calling the customer's number, "
                "and No calls nobody"):
        j.send("F6", "KVDETAIL", F6_AID)
        alert = j.find("alert")
        said = [j.text(l) for l in j.find_all("label", None, alert)]
        assert any("tel:02 1234567" in text for text in said), said
        j.click(j.find("push button", "No", within=alert))
        j.gone("alert")
        # No means no call: the desktop is never asked, and no box of the client's follows. F6 again, and
        # its question, come after whatever the No brought.
        j.send("F6", "KVDETAIL", F6_AID)
        alert = j.find("alert")
        assert len(j.alerts()) == 1, [j.describe(a) for a in j.alerts()]
        assert not j.opened(), "the desktop was asked to open %s" % j.opened()
        j.click(j.find("push button", "No", within=alert))
        j.gone("alert")

    with j.step("F12 closes the detail window, the list comes again"):
        j.send("F12", "KVDETAIL", F12_AID)
        j.gone("label", "Telefono . . :", within=session)
        grid = j.find("table", within=session)
        j.find("table cell", "Bianchi & Figli", within=grid)

    with j.step("the options bar's 5=Visualizza puts 5 on the customer chosen and presses Enter"):
        j.click(j.find("table cell", "Bianchi & Figli", within=grid))
        mark = j.mark()
        j.click(j.find("push button", "5=Visualizza", within=j.find("tool bar", "Options Bar")))
        sent = j.wait_request("PROCEED", after=mark)
        assert (j.head(sent, "MSTFMTN"), j.head(sent, "DSPAID")) == ("KVLISTCTL", ENTER_AID), \
            (j.head(sent, "MSTFMTN"), j.head(sent, "DSPAID"))
        rows = j.sent_rows(sent)
        assert rows.get("2", {}).get("OPT") == "5", rows
        assert all(fields.get("OPT", "").strip() in ("",) for rrn, fields in rows.items() if rrn != "2"), rows

    with j.step("the detail window opens again, with the customer chosen: Bianchi's, not the first one's"):
        detail = j.find("label", "Telefono . . :", within=session).parent
        j.find("label", "Bianchi & Figli", within=detail)
        j.find("label", "011 7654321", within=detail)
        j.gone("label", "Rossi Forniture S.r.l.", within=detail)
        # Its box is the size it had on the first visit.
        box = detail.parent
        assert tuple(kvjourney.extents(box))[2:] == first_box, (tuple(kvjourney.extents(box)), first_box)

    with j.step("after a click on the list behind the detail window, F12 still closes the window"):
        # The list's empty part right of the window: the click lands on the screen behind it.
        area = kvjourney.extents(j.find("table", within=session))
        j.click_at(area.x + area.width - 40, area.y + area.height - 20)
        j.send("F12", "KVDETAIL", F12_AID)
        j.gone("label", "Telefono . . :", within=session)
        grid = j.find("table", within=session)
        j.find("table cell", "Bianchi & Figli", within=grid)

    with j.step("after F12 no box is left over the list"):
        # The window's box goes with it: nothing of it stays over the list.
        form = j.find("form", within=session)
        j.wait_for(lambda: not j.find_all("frame", None, form), what="no window box over the list")

    with j.step("the pointer resting on the services bar's Visualizza ordini, cut on its button, shows its tip"):
        button = j.find("push button", "Visualizza ordini", within=j.find("tool bar", "Services Commands Bar"))
        x, y = j.centre(button)
        j.move_to(x, y)
        j.move_to(x + 1, y)
        # The tip is a small window of its own at the pointer, and reads the command's group and whole caption.
        j.wait_for(lambda: "Ordini/Visualizza ordini" in [re.sub(r"<[^>]+>", "", t or "").strip() for t in j.tips()],
                   what=lambda: "the tip Ordini/Visualizza ordini (tips showing: %s)" % j.tips())

    with j.step("the keys bar's F12=Ritorno click presses F12: the entry screen comes back"):
        mark = j.mark()
        j.click(j.find("push button", "F12=Ritorno", within=keys_bar))
        sent = j.wait_request("PROCEED", after=mark)
        assert (j.head(sent, "MSTFMTN"), j.head(sent, "DSPAID")) == ("KVLISTCTL", F12_AID), \
            (j.head(sent, "MSTFMTN"), j.head(sent, "DSPAID"))
        j.gone("table", within=session)
        j.find("combo box", within=session)

    with j.step("the keys bar's Enter click presses Enter: the list comes"):
        mark = j.mark()
        j.click(j.find("push button", "Enter", within=keys_bar))
        sent = j.wait_request("PROCEED", after=mark)
        assert (j.head(sent, "MSTFMTN"), j.head(sent, "DSPAID")) == ("KVENTRY", ENTER_AID), \
            (j.head(sent, "MSTFMTN"), j.head(sent, "DSPAID"))
        j.find("table cell", "Bianchi & Figli", within=session)

    with j.step("PageDown loads the next pages and shows them; PageUp goes back to the first customers"):
        grid = j.find("table", within=session)
        j.click(j.find("table cell", "Bianchi & Figli", within=grid))
        mark = j.mark()
        j.key("Next")
        j.wait_request("ROLLNEXT", after=mark, where=lambda e: j.head(e, "KVSFLROLL") == "KVLIST")
        # The cursor goes to the new page's first customer, which the view shows.
        j.wait_for(lambda: j.current_place(grid) == (4, 0), what="the cursor on Ricci Meccanica's option")
        mark = j.mark()
        j.key("Next")
        j.wait_request("ROLLNEXT", after=mark, where=lambda e: j.head(e, "SFLLASTRRN") == "8")
        j.wait_for(lambda: j.current_place(grid) == (8, 0), what="the cursor on Gallo Impianti's option")
        j.find("table cell", "Mancini Edilizia", within=grid)
        mark = j.mark()
        j.key("Prior")
        j.wait_for(lambda: j.current_place(grid) == (0, 0), what="the cursor on Rossi Forniture's option")
        # The customers are all here: PageUp asks the host for nothing.
        sent = [j.action_of(e) for e in j.gateway_requests(after=mark)]
        assert "PROCEED" not in sent and "ROLLNEXT" not in sent, sent

    # The scroll bar bounded as the wheel is, and the bars as wide as their captions.
    with j.step("after the last page a click in the scroll bar's trough shows the last customers, no page of blank rows"):
        gx, gy, gw, gh = kvjourney.extents(grid)
        last = j.find("table cell", "Mancini Edilizia", within=grid)
        # The trough's lowest part, above its down arrow; each click is a page down.
        for _ in range(3):
            j.click_at(gx + gw - 9, gy + gh - 30)

        def lowest_row_text():
            strip = j.pixels(gx + 40, gy + gh - 45, gw - 70, 41)
            return sum(1 for row in strip for r, g, b in row if r < 100 and g < 100 and b < 100)

        def last_at_bottom():
            e = kvjourney.extents(last)
            return e.height > 0 and gy + gh - 3 * e.height <= e.y <= gy + gh - e.height
        j.wait_for(last_at_bottom, what=lambda: "Mancini Edilizia in the grid's lowest rows (at %s, grid at %s)" % (
            kvjourney.extents(last), (gx, gy, gw, gh)))
        assert lowest_row_text() > 30, "the grid's lowest row shows %d dark points" % lowest_row_text()

    with j.step("the keys bar and the options bar show every caption whole"):
        for name in ("Function Keys Bar", "Options Bar"):
            cut = kvjourney.cut_captions(j, name)
            assert not cut, "on the %s: %s, cut" % (name, cut)

    # The orders grid as wide as its columns where its window has room.
    with j.step("F12, then F9 on the entry screen: the orders grid shows its last column QUANTITÀ whole, inside its window"):
        # The list's F12 leads back to the entry screen, where F9 shows the orders.
        mark = j.mark()
        j.key("F12")
        j.wait_request("PROCEED", after=mark, where=lambda e: j.head(e, "DSPAID") == F12_AID)
        j.find("text", "Codice cliente", within=session)
        mark = j.mark()
        j.key("F9")
        j.wait_request("PROCEED", after=mark, where=lambda e: j.head(e, "DSPAID") == "39")
        j.find("label", "Anagrafica clienti - Ordini (SQL)", within=session)
        grid = j.find("table", within=session)
        j.find("table cell", "Gialli Arredamenti", within=grid)

        def last_column_inside():
            g = kvjourney.extents(grid)
            h = kvjourney.extents(j.find("table column header", "QUANTITÀ", within=grid))
            # The grid's right side beside its rows holds the scroll bar down, about 16 pixels wide.
            return h.width > 0 and h.x + h.width <= g.x + g.width - 14
        j.wait_for(last_column_inside, what=lambda: "QUANTITÀ (at %s) inside the grid (at %s)" % (
            kvjourney.extents(j.find("table column header", "QUANTITÀ", within=grid)), kvjourney.extents(grid)))
        g, form = kvjourney.extents(grid), kvjourney.extents(j.find("form", within=session))
        assert g.x + g.width <= form.x + form.width, "the grid ends at %d, its window at %d" % (
            g.x + g.width, form.x + form.width)
