"""The sales and department grids and the settings bar: F6 on the customer list shows the sales grouped by
region with their totals, the labels drop down as check rows and the check boxes of the last column turn; the grid's
menu "Gerarchizzazioni" floats the settings bar, whose lists regroup, re-sort and total the grid and are
saved on the host or deleted there; F7 shows the departments as a tree whose folders open and close and
whose data columns move by their headings.

Helpers the runner library does not have yet (kept here until they are folded into kvjourney.py):
- popup_from_keyboard: a context menu or drop-down list is a popup window, which the accessibility tree
  lists under no window; it is found through the focus event its first item sends.
- alt_click, bring_into_view, edge_of: Alt+click, scrolling the grid sideways through its scroll bar
  (when the grid is narrower than its columns), a heading's edge. Column headings report the place they
  had before a sideways scroll, so places are taken from the cells.
"""

import base64
import re
import time

import kvjourney

WAIT = kvjourney.WAIT_TIMEOUT

LISTS = "Lists, SQL grids and the settings bar as a user works them"
FIRST_SCREEN = "The first screen, the keys, the focus and the fields as a user meets them"
TOUR = "Journeys: every promise of the README, tried as a user tries it"
REGIONS = ("CENTRO", "NORD", "SUD")
CUSTOMERS = ("Rossi Forniture S.r.l.", "Ferrari Trasporti S.p.A.", "Bianchi & Figli", "Conti Alimentari",
             "Greco Tessuti", "Esposito Costruzioni", "Russo Elettronica", "Romano Arredamenti")
SOUTH = ("Esposito Costruzioni", "Romano Arredamenti", "Russo Elettronica")
COL_TREE, COL_CUSTOMER, COL_AMOUNT, COL_TREND, COL_TAGS, COL_SEL = range(6)

_events = []
_listening = False


def _listen():
    global _listening
    if not _listening:
        kvjourney.pyatspi.Registry.registerEventListener(_events.append, "object:state-changed:focused", "focus:")
        _listening = True


def _pump():
    from gi.repository import GLib
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def popup_from_keyboard(j, role, open_it, first_key=None, timeout=5):
    """Opens a popup (open_it) and returns the popup whose item takes the focus: role "popup menu" for a
    menu, whose first item takes it once first_key moves onto it, or "list" for a drop-down list."""
    _listen()
    _pump()
    del _events[:]
    open_it()
    pressed = [0.0]

    def found():
        _pump()
        for ev in reversed(_events):
            try:
                source = ev.source
                parent = source.parent
                if parent is not None and parent.getRoleName() == role and j.showing(source):
                    return parent
            except Exception:
                continue
        # A menu shows no chosen item until a key moves onto one; the key again while none came.
        if first_key and time.monotonic() - pressed[0] > 0.5:
            pressed[0] = time.monotonic()
            j.key(first_key)
        return None
    return j.wait_for(found, timeout, "a %s to open" % role)


def alt_click(j, x, y):
    """Alt + click. The window manager keeps Alt + button press for moving windows, so Alt goes down once
    the button is: the toolkit reads the modifiers when the click ends. The menu bar may take Alt's
    release for its own: Esc gives the focus back."""
    j.move_to(x, y)
    j.xdotool("mousedown", "1")
    j.xdotool("keydown", "alt")
    j.xdotool("mouseup", "1")
    j.xdotool("keyup", "alt")
    focus = j.focused()
    if focus is not None and focus.getRoleName() == "menu item":
        j.key("Escape")


def grid_of(j, session):
    """The subfile grid: the table with rows (the filter pane's table above it has none)."""
    def found():
        for t in j.find_all("table", None, session, nested=False):
            if kvjourney.extents(t).height > 0 and t.queryTable().nRows > 0:
                return t
        return None
    return j.wait_for(found, what="the grid")


def cell(grid, row, column):
    return grid.queryTable().getAccessibleAt(row, column)


def column_texts(grid, column, rows=20):
    table = grid.queryTable()
    out = []
    for r in range(min(rows, table.nRows)):
        acc = table.getAccessibleAt(r, column)
        out.append(acc.name if acc is not None else "")
    return [t for t in out if t]


def row_of(grid, text, column=COL_CUSTOMER, rows=40):
    table = grid.queryTable()
    for r in range(min(rows, table.nRows)):
        acc = table.getAccessibleAt(r, column)
        if acc is not None and acc.name == text:
            return r
    return None


def headings(grid):
    table = grid.queryTable()
    return [table.getColumnDescription(c) for c in range(table.nColumns)]


def bring_into_view(j, grid, row, column):
    """Clicks the grid's horizontal scroll bar towards the cell until the cell is inside the grid."""
    for _ in range(10):
        g = kvjourney.extents(grid)
        e = kvjourney.extents(cell(grid, row, column))
        centre = e.x + e.width // 2
        if g.x + 30 <= centre <= g.x + g.width - 18:
            return cell(grid, row, column)
        x = g.x + g.width - 40 if centre > g.x + g.width - 18 else g.x + 40
        j.move_to(x, g.y + g.height - 8)
        j.xdotool("click", "1")
        try:
            j.wait_for(lambda: kvjourney.extents(cell(grid, row, column)).x != e.x, 2, "the grid to scroll")
        except kvjourney.JourneyError:
            pass
    raise kvjourney.JourneyError("the grid's column %d does not come into view" % column)


def scroll_to_end(j, grid, row):
    """Clicks the grid's horizontal scroll bar right of its thumb until the grid scrolls no further; the
    row's cells tell the scroll. The grid's left edge where the cells start (beside the row headings)."""
    for _ in range(20):
        g = kvjourney.extents(grid)
        before = kvjourney.extents(cell(grid, row, COL_AMOUNT)).x
        j.move_to(g.x + g.width - 40, g.y + g.height - 8)
        j.xdotool("click", "1")
        try:
            j.wait_for(lambda: kvjourney.extents(cell(grid, row, COL_AMOUNT)).x != before, 2, "the grid to scroll")
        except kvjourney.JourneyError:
            break
    heading = grid.queryTable().getRowHeader(row)
    h = kvjourney.extents(heading) if heading is not None else None
    return h.x + h.width if h is not None and h.width > 0 else kvjourney.extents(grid).x


def label_points(j, grid, row, test):
    """The points of the grid's row, as far as the grid shows it, that pass the colour test."""
    g = kvjourney.extents(grid)
    e = kvjourney.extents(cell(grid, row, COL_AMOUNT))
    return sum(1 for line in j.pixels(g.x, e.y, g.width - 20, e.height) for r, gr, b in line if test(r, gr, b))


def heading_y(grid):
    h = grid.queryTable().getColumnHeader(0)
    e = kvjourney.extents(h)
    return e.y + e.height // 2


def grid_menu(j, grid):
    """The grid's own menu, by a right click on its corner."""
    g = kvjourney.extents(grid)

    def open_it():
        j.move_to(g.x + 12, heading_y(grid))
        j.xdotool("click", "3")
    return popup_from_keyboard(j, "popup menu", open_it, first_key="Down")


def hierarchies(j, grid):
    """The submenu "Gerarchizzazioni" of the grid's menu."""
    menu = grid_menu(j, grid)
    item = j.find("menu item", "Gerarchizzazioni", within=menu)
    j.click(item)
    return j.find("popup menu", within=item)




def bar(r, g, b):
    """The first series colour of the value graphs, (67, 128, 241)."""
    return abs(r - 67) < 30 and abs(g - 128) < 30 and b > 200


def icon_outline(r, g, b):
    """The outline of the object icon, (31, 58, 147)."""
    return abs(r - 31) < 8 and abs(g - 58) < 8 and abs(b - 147) < 8


def icon_sheet(r, g, b):
    """The sheet of the object icon, (255, 242, 184): near the rows' cream (250, 238, 198), so read closely."""
    return r > 250 and abs(g - 242) < 3 and abs(b - 184) < 4


def green(r, g, b):
    return g > 90 and g > r + 50 and g > b + 50


def red(r, g, b):
    return r > 150 and r > g + 80 and r > b + 80


def settings_bar(j):
    button = j.find("push button", "Raggruppamento")
    bar = button
    while bar.getRoleName() != "frame":
        bar = bar.parent
    return bar


def bar_list(j, bar, button):
    j.click(j.find("push button", button, within=bar))
    j.find("panel", button, within=bar)
    return j.names("list item", bar)


def strip_button(j, bar, description):
    for b in j.find_all("push button", "", bar):
        if b.description == description:
            return b
    raise kvjourney.JourneyError("no %r button on the settings bar's list strip" % description)


def uploaded_setting(entry):
    m = re.search(r"<ENCODEDXML[^>]*>([^<]*)</ENCODEDXML>", entry.get("body") or "")
    return base64.b64decode(m.group(1)).decode("utf-8") if m else ""




def open_sales(j, session):
    """From the customer list, F6: the sales list; its grid."""
    j.shows_cell(session, "Rossi Forniture S.r.l.")
    mark = j.mark()
    j.key("F6")
    sent = j.wait_request("PROCEED", after=mark)
    assert (j.head(sent, "MSTFMTN"), j.head(sent, "DSPAID")) == ("KVLISTCTL", "36"), \
        (j.head(sent, "MSTFMTN"), j.head(sent, "DSPAID"))
    j.shows_cell(session, "NORD")
    return grid_of(j, session), mark


def open_region(j, grid, region):
    j.click(bring_into_view(j, grid, row_of(grid, region), COL_TREE))
    j.wait_for(lambda: row_of(grid, SOUTH[0]) is not None if region == "SUD" else True,
               what="the customers of %s" % region)


def zombies(j):
    """The client's children that ended and were never reaped (state Z), by pid."""
    client = set(j.run_processes())
    return [pid for pid, fields in kvjourney.process_states() if fields[0] == "Z" and int(fields[1]) in client]


def back_to_customers(j, session):
    """Enter on the sales list: the host answers with the customer list."""
    mark = j.mark()
    j.key("Return")
    sent = j.wait_request("PROCEED", after=mark)
    j.shows_cell(session, "Rossi Forniture S.r.l.")
    return sent


with kvjourney.Journey("sales") as j:
    session = j.find("frame", re.compile(r"^KESTRAV400 Session"), within=j.main_window)
    grid = None

    with j.step("F6 on the customer list shows the sales grouped by region, each region a closed folder"):
        j.find("combo box", within=session)
        j.key("Return")
        grid, mark = open_sales(j, session)
        j.find("label", "Anagrafica clienti - Vendite per regione", within=session)
        assert headings(grid)[:4] == ["REG..", "CLIENTE", "IMPORTO", "ANDAMENTO"], headings(grid)
        shown = column_texts(grid, COL_CUSTOMER)
        assert shown == ["CENTRO", "Riepilogo - CENTRO", "NORD", "Riepilogo - NORD", "SUD", "Riepilogo - SUD",
                         "Riepilogo Generale"], shown

    with j.step("the grouped sales grid is as wide as its columns: every column inside it, nothing to scroll sideways"):
        g = kvjourney.extents(grid)
        table = grid.queryTable()
        last = kvjourney.extents(cell(grid, 0, table.nColumns - 1))
        # The grid's right side beside its rows holds the scroll bar down, about 16 pixels wide.
        assert last.width > 0 and last.x + last.width <= g.x + g.width - 16, \
            "the last column ends at %d, the grid at %d" % (last.x + last.width, g.x + g.width)
        # Nothing scrolled sideways hides the first column: the tree column starts inside the grid.
        first = kvjourney.extents(cell(grid, 0, COL_TREE))
        assert first.x >= g.x, "the tree column starts at %d, left of the grid at %d" % (first.x, g.x)

    with j.step("the sales list's keys bar shows F3 and F12, as its legend offers"):
        keys_bar = j.find("tool bar", "Function Keys Bar")
        for name in (re.compile(r"^F3 *=Fine$"), re.compile(r"^F12 *=Ritorno$")):
            j.find("push button", name, within=keys_bar)

    with j.step("the sales list loads the host's default setting Per regione"):
        asked = j.wait_request("GETDFT", after=mark)
        assert j.head(asked, "DFTKEY") == "CUSTDSPF  SALES     REG", j.head(asked, "DFTKEY")

    with j.step("the grouped grid shows the host's colours: regions in green, summaries in red"):
        j.wait_for(lambda: j.colour_count(cell(grid, row_of(grid, "NORD"), COL_CUSTOMER), green) > 20, WAIT,
                   "green text in the region NORD")
        j.wait_for(lambda: j.colour_count(cell(grid, row_of(grid, "Riepilogo - NORD"), COL_CUSTOMER), red) > 20, WAIT,
                   "red text in the summary of NORD")

    with j.step("the value-graph cells show bars, and the gateway was asked at most once for the icon library"):
        open_region(j, grid, "CENTRO")
        j.wait_for(lambda: row_of(grid, "Conti Alimentari") is not None, WAIT, "the customers of CENTRO")
        graph = bring_into_view(j, grid, row_of(grid, "Conti Alimentari"), COL_TREND)
        j.wait_for(lambda: j.colour_count(graph, bar) > 20, WAIT, "the bars of Conti Alimentari's trend")
        asked = [e["path"] for e in j.gateway_log() if "ZOLICONS" in (e.get("path") or "").upper()]
        assert len(asked) <= 1, asked
        j.click(bring_into_view(j, grid, row_of(grid, "CENTRO"), COL_TREE))
        j.wait_for(lambda: row_of(grid, "Conti Alimentari") is None, WAIT, "CENTRO to close")

    with j.step("Esporta in Excel on a desktop with no program for workbooks says the file was written and where, "
                "and leaves no opener behind"):
        # The journey's desktop is a fresh one: nothing there opens a workbook, so its opener finds no way.
        open_region(j, grid, "CENTRO")
        first = j.wait_for(lambda: row_of(grid, "Conti Alimentari"), WAIT, "the customers of CENTRO")
        j.click(bring_into_view(j, grid, first, COL_CUSTOMER))
        j.xdotool("keydown", "shift")
        try:
            j.click(bring_into_view(j, grid, row_of(grid, "Greco Tessuti"), COL_AMOUNT))
        finally:
            j.xdotool("keyup", "shift")
        j.click(j.find("menu item", "Esporta in Excel", within=grid_menu(j, grid)))
        box = j.find("alert")
        j.find("label", re.compile(r"^Il file è stato scritto, ma nessun programma del desktop lo apre:\s+/\S+\.xlsx$"),
               within=box)
        j.click(j.find("push button", "OK", within=box))
        j.gone("alert")
        # The box came once the opener had ended: it is gone from the process table too.
        assert not zombies(j), "openers left behind: %r" % zombies(j)
        j.click(bring_into_view(j, grid, row_of(grid, "CENTRO"), COL_TREE))
        j.wait_for(lambda: row_of(grid, "Conti Alimentari") is None, WAIT, "CENTRO to close")

    with j.step("a picture the gateway cannot give shows the object icon in its cell, and reads as the picture's "
                "name, never as the icon's token"):
        # Romano Arredamenti's trend names a picture the gateway does not have.
        open_region(j, grid, "SUD")
        trend = bring_into_view(j, grid, row_of(grid, "Romano Arredamenti"), COL_TREND)
        # The client asked the gateway for the picture, which has none (ENOENT): what the cell shows now stays.
        j.wait_for(lambda: any(e.get("query", {}).get("IFSOBJNAME") == "/kvdemo/vendite/sud.jpg"
                               and e.get("answer") == "enoent.xml" for e in j.gateway_log()),
                   WAIT, "the gateway to answer that it has no picture /kvdemo/vendite/sud.jpg")
        j.wait_for(lambda: cell(grid, row_of(grid, "Romano Arredamenti"), COL_TREND).name == "/kvdemo/vendite/sud.jpg",
                   WAIT, "Romano Arredamenti's trend to read as its picture's name")
        # The icon is a page: a navy outline around a cream sheet.
        j.wait_for(lambda: j.colour_count(trend, icon_outline) >= 12 and j.colour_count(trend, icon_sheet) >= 6,
                   WAIT, "the object icon in Romano Arredamenti's trend")
        j.click(bring_into_view(j, grid, row_of(grid, "SUD"), COL_TREE))
        j.wait_for(lambda: row_of(grid, "Romano Arredamenti") is None, WAIT, "SUD to close")

    with j.step("scrolled sideways to its last columns, the grouped grid still shows the region and summary labels"):
        # The labels start at the CLIENTE column's left edge and run on across the row: scrolled to its
        # end, the grid shows that edge no more.
        j.click(bring_into_view(j, grid, row_of(grid, "NORD"), COL_TREE))
        customer = j.wait_for(lambda: row_of(grid, "Rossi Forniture S.r.l."), WAIT, "the customers of NORD")
        # The grid is as wide as its columns: CLIENTE widened by its heading's edge gives it room to scroll.
        c = kvjourney.extents(cell(grid, customer, COL_CUSTOMER))
        y = heading_y(grid)
        j.drag_points(c.x + c.width - 1, y, c.x + c.width + 199, y)
        j.wait_for(lambda: kvjourney.extents(cell(grid, customer, COL_CUSTOMER)).width >= c.width + 150, WAIT,
                   "the column CLIENTE to be about 200 pixels wider")
        left = scroll_to_end(j, grid, customer)
        e = kvjourney.extents(cell(grid, customer, COL_CUSTOMER))
        assert e.x < left, "CLIENTE's left edge still shows at x %d (cells from x %d)" % (e.x, left)
        for name, colour in (("NORD", green), ("Riepilogo - NORD", red)):
            row = row_of(grid, name)
            j.wait_for(lambda: label_points(j, grid, row, colour) > 20,
                       what="the label %s in the row's part the grid shows" % name)
        j.click(bring_into_view(j, grid, row_of(grid, "NORD"), COL_TREE))
        j.wait_for(lambda: row_of(grid, "Rossi Forniture S.r.l.") is None, WAIT, "NORD to close")

    with j.step("a click on a region's tree column opens it, another click closes it"):
        open_region(j, grid, "SUD")
        opened = column_texts(grid, COL_CUSTOMER)
        assert opened[4:8] == ["SUD", *SOUTH], opened
        assert "Rossi Forniture S.r.l." not in opened, opened
        j.click(cell(grid, row_of(grid, "SUD"), COL_TREE))
        j.wait_for(lambda: row_of(grid, SOUTH[0]) is None, WAIT, "the customers of SUD to close")

    with j.step("a click on a region's summary folder opens it: its summary row shows the region's total amount"):
        # A closed summary folder shows only its label; the totals stand in the summary rows it holds.
        open_region(j, grid, "SUD")
        summary = row_of(grid, "Riepilogo - SUD")
        j.click(bring_into_view(j, grid, summary, COL_TREE))
        amount = bring_into_view(j, grid, summary, COL_AMOUNT)

        def totals():
            table = grid.queryTable()
            return [table.getAccessibleAt(r, COL_AMOUNT).name or "" for r in range(summary, min(summary + 4, table.nRows))]
        j.wait_for(lambda: any(re.search(r"21\.?200[.,]00", t) for t in totals()),
                   what=lambda: "the total 21200.00 under SUD's summary (it shows %r)" % totals())

    with j.step("the tool bar's Chiudi Griglia closes every region and Espandi griglia opens them"):
        tool_bar = j.find("tool bar", "ToolBar")
        j.click(j.find("push button", "Chiudi Griglia", within=tool_bar))
        j.wait_for(lambda: row_of(grid, SOUTH[0]) is None, what="the regions to close")
        j.click(j.find("push button", "Espandi griglia", within=tool_bar))
        j.wait_for(lambda: row_of(grid, SOUTH[0]) is not None and row_of(grid, "Rossi Forniture S.r.l.") is not None,
                   what="every region to open")

    with j.step("4321 typed into a customer's amount just before, the services bar's Verifica importo runs for "
                "4321, not the amount the host sent"):
        services = j.find("tool bar", "Services Commands Bar")
        row = row_of(grid, SOUTH[0])
        amount = bring_into_view(j, grid, row, COL_AMOUNT)
        sent_by_host = amount.name
        j.click(amount)
        # The bar offers the command while the amount still holds what the host sent.
        command = j.find("push button", "Verifica importo", within=services)
        # Typed and clicked in one stream of input: the click comes after the last key, as the user's does.
        j.type("4321")
        mark = j.mark()
        j.click(command)
        sent = j.wait_request("STARTSEC", after=mark, where=lambda e: "CUSTDSP" in (e.get("body") or ""))
        assert re.fullmatch(r"CALL PGM\(KVDEMO/CUSTDSP\) PARM\('0*4321(,0*)?'\)", j.head(sent, "CMD")), \
            (sent_by_host, j.head(sent, "CMD"))
        kvjourney.command_started(j)
        # The host's amount back, as the next steps' totals count it.
        j.click(cell(grid, row, COL_AMOUNT))
        j.key("ctrl+a")
        j.type(sent_by_host)

    with j.step("a column's edge dragged sets its width, and the next sales list keeps it"):
        if row_of(grid, SOUTH[0]) is None:
            open_region(j, grid, "SUD")
        row = row_of(grid, SOUTH[0])
        before = kvjourney.extents(cell(grid, row, COL_CUSTOMER))
        y = heading_y(grid)
        j.drag_points(before.x + before.width - 1, y, before.x + before.width - 61, y)
        j.wait_for(lambda: abs(kvjourney.extents(cell(grid, row, COL_CUSTOMER)).width - (before.width - 60)) <= 3, WAIT,
                   "the column CLIENTE to be 60 pixels narrower")
        narrow = kvjourney.extents(cell(grid, row, COL_CUSTOMER)).width
        back_to_customers(j, session)
        grid, mark = open_sales(j, session)
        # The next sales list loads the default setting again.
        asked = j.wait_request("GETDFT", after=mark)
        assert j.head(asked, "DFTKEY") == "CUSTDSPF  SALES     REG", j.head(asked, "DFTKEY")
        width = kvjourney.extents(cell(grid, row_of(grid, "SUD"), COL_CUSTOMER)).width
        assert abs(width - narrow) <= 3, "CLIENTE is %d pixels wide again, not %d" % (width, narrow)

    with j.step("a click on a customer's Etichette drops its labels as check rows"):
        open_region(j, grid, "SUD")
        row = row_of(grid, "Russo Elettronica")
        tags = bring_into_view(j, grid, row, COL_TAGS)
        labels = popup_from_keyboard(j, "list", lambda: j.click(tags))
        rows = j.wait_for(lambda: len(j.find_all("list item", None, labels)) >= 4 and
                          {item.name: "checked" in j.states(item) for item in j.find_all("list item", None, labels)},
                          what="the four labels")
        assert rows == {"VI - Cliente VIP": False, "NU - Nuovo cliente": False, "EX - Export": False,
                        "PA - Pubblica amministrazione": False}, rows

    with j.step("Esc closes the labels and a space on the cell drops them again"):
        j.key("Escape")
        j.gone("list item", "EX - Export", timeout=WAIT)
        labels = popup_from_keyboard(j, "list", lambda: j.key("space"))
        j.find("list item", "EX - Export", within=labels, timeout=WAIT)

    with j.step("a click checks a label; Enter closes the list and Enter sends the chosen codes"):
        export = j.find("list item", "EX - Export", within=labels)
        j.click(export)
        j.wait_for(lambda: "checked" in j.states(export), WAIT, "EX - Export to be checked")
        j.key("Return")
        j.gone("list item", "EX - Export", timeout=WAIT)
        sent = back_to_customers(j, session)
        assert (j.head(sent, "MSTFMTN"), j.head(sent, "DSPAID")) == ("KVSALESCTL", "F1"), \
            (j.head(sent, "MSTFMTN"), j.head(sent, "DSPAID"))
        changed = re.findall(r"<KVSALESRRN[^>]*>(\d+)</KVSALESRRN>.*?<TAGS[^>]*>([^<]*)</TAGS>", sent["body"], re.S)
        assert changed == [("7", "EX")], changed

    with j.step("a click turns a customer's check box in the last column, its heading blank, and Enter sends it"):
        grid, _ = open_sales(j, session)
        open_region(j, grid, "SUD")
        row = row_of(grid, "Esposito Costruzioni")
        box = bring_into_view(j, grid, row, COL_SEL)
        assert not (box.name or "").strip(), box.name
        j.click(box)
        j.wait_for(lambda: cell(grid, row, COL_SEL).name == "S", WAIT, "the check box of Esposito to be checked")
        sent = back_to_customers(j, session)
        changed = re.findall(r"<KVSALESRRN[^>]*>(\d+)</KVSALESRRN>.*?<SEL[^>]*>([^<]*)</SEL>", sent["body"], re.S)
        assert changed == [("6", "S")], changed

    with j.step("F7 on the customer list shows the departments as a tree, Commerciale closed"):
        mark = j.mark()
        j.key("F7")
        sent = j.wait_request("PROCEED", after=mark)
        assert (j.head(sent, "MSTFMTN"), j.head(sent, "DSPAID")) == ("KVLISTCTL", "37"), \
            (j.head(sent, "MSTFMTN"), j.head(sent, "DSPAID"))
        j.shows_cell(session, "Direzione generale")
        grid = grid_of(j, session)
        names = [h for h in headings(grid) if h]
        assert names == ["REPARTO", "RESPONSABILE"], names
        data = headings(grid).index("REPARTO")
        shown = column_texts(grid, data)
        assert shown == ["Direzione generale", "Amministrazione", "Contabilità", "Personale", "Commerciale",
                         "Produzione", "Stabilimento Ovest"], shown

    with j.step("the department headings stand over both heading rows"):
        heading = kvjourney.extents(grid.queryTable().getColumnHeader(data))
        row = kvjourney.extents(cell(grid, 0, data))
        assert heading.height >= row.height * 3 // 2, "heading %d pixels high over rows of %d" % (heading.height,
                                                                                                row.height)

    with j.step("a click on a folder's tree column opens it, and on an open one closes it"):
        level = 1  # Commerciale and Amministrazione are the first level under Direzione generale
        j.click(cell(grid, row_of(grid, "Commerciale", data), level))
        j.wait_for(lambda: column_texts(grid, data)[5:7] == ["Vendite Italia", "Estero"], WAIT,
                   "Vendite Italia and Estero under Commerciale")
        j.click(cell(grid, row_of(grid, "Amministrazione", data), level))
        j.wait_for(lambda: row_of(grid, "Contabilità", data) is None, WAIT, "Amministrazione to close")
        assert column_texts(grid, data) == ["Direzione generale", "Amministrazione", "Commerciale", "Vendite Italia",
                                            "Estero", "Produzione", "Stabilimento Ovest"], column_texts(grid, data)

    with j.step("the heading RESPONSABILE dragged before REPARTO moves its column there"):
        start = kvjourney.extents(cell(grid, 0, data + 1))
        to = kvjourney.extents(cell(grid, 0, data))
        y = heading_y(grid)
        j.drag_points(start.x + start.width // 2, y, to.x + 8, y)
        j.wait_for(lambda: [h for h in headings(grid) if h] == ["RESPONSABILE", "REPARTO"], WAIT,
                   "RESPONSABILE before REPARTO")
        assert column_texts(grid, data)[:2] == ["G. Rossi", "L. Bianchi"], column_texts(grid, data)
        assert column_texts(grid, data + 1)[:2] == ["Direzione generale", "Amministrazione"], \
            column_texts(grid, data + 1)
        mark = j.mark()
        j.key("Return")
        sent = j.wait_request("PROCEED", after=mark)
        assert j.head(sent, "MSTFMTN") == "KVDEPTSCTL", j.head(sent, "MSTFMTN")
        j.shows_cell(session, "Rossi Forniture S.r.l.")

    with j.step("the grid's menu Gerarchizzazioni lists Aggiunta, Modifica and the settings Per cliente and Per regione"):
        grid, _ = open_sales(j, session)
        submenu = hierarchies(j, grid)
        items = [n for n in j.names("menu item", submenu) if n]
        assert items == ["Aggiunta", "Modifica", "Per cliente", "Per regione"], items

    with j.step("Aggiunta floats the settings bar: grouping by region, sorted, the amounts totalled"):
        j.click(j.find("menu item", "Aggiunta", within=submenu))
        bar = settings_bar(j)
        for caption in ("Raggruppamento", "Ordinamento", "Conteggio", "Media", "Massimo", "Minimo", "Totale",
                        "Salva", "Elimina", "Esci"):
            j.find("push button", caption, within=bar)
        assert bar_list(j, bar, "Raggruppamento") == ["REGIONE"], j.names("list item", bar)
        assert bar_list(j, bar, "Totale") == ["IMPORTO"], j.names("list item", bar)

    with j.step("the settings bar floats at the grid's left edge, above the grid when there is room, else below it"):
        b, g = kvjourney.extents(bar), kvjourney.extents(grid)
        assert abs(b.x - g.x) <= 12, "bar at x %d, grid at x %d" % (b.x, g.x)
        if g.y - b.height - 70 > 5:
            assert b.y + b.height <= g.y, "bar at y %d-%d, grid from y %d" % (b.y, b.y + b.height, g.y)
        else:
            assert g.y + g.height <= b.y <= g.y + g.height + 40 or b.y <= 60, \
                "bar at y %d, grid at y %d-%d" % (b.y, g.y, g.y + g.height)

    with j.step("the sort list holds each field once: region, then customer"):
        sort = bar_list(j, bar, "Ordinamento")
        assert sort == ["REGIONE", "CLIENTE"], sort

    with j.step("a heading dragged onto Raggruppamento groups by that column too"):
        target = kvjourney.extents(j.find("push button", "Raggruppamento", within=bar))
        source = kvjourney.extents(cell(grid, 0, COL_CUSTOMER))
        j.drag_points(source.x + source.width // 2, heading_y(grid),
                    target.x + target.width // 2, target.y + target.height // 2, steps=20)
        j.wait_for(lambda: bar_list(j, bar, "Raggruppamento") == ["REGIONE", "CLIENTE"],
                   what="CLIENTE in the grouping list")
        # Regrouped: within each region a folder for each customer, with its own summary row; the labels
        # of the deeper level stand in the next column.
        j.wait_for(lambda: {"Riepilogo - Conti Alimentari", "Riepilogo - Greco Tessuti"} <=
                   set(column_texts(grid, COL_AMOUNT, 40)),
                   what=lambda: "a summary for each customer of CENTRO (the grid reads %s)" % column_texts(grid, COL_AMOUNT, 40))
        labels = column_texts(grid, COL_AMOUNT, 40)
        assert labels.index("Conti Alimentari") < labels.index("Riepilogo - Conti Alimentari") < \
            labels.index("Greco Tessuti"), labels

    with j.step("the list strip moves an entry up and deletes the totals and the grouping: the grid is flat"):
        # The grouping leads the sort list and stays put there: the grouping list is where an entry moves.
        grouping = bar_list(j, bar, "Raggruppamento")
        j.click(j.find_all("list item", None, bar)[-1])
        j.click(strip_button(j, bar, "Su"))
        moved = grouping[:-2] + [grouping[-1], grouping[-2]]
        j.wait_for(lambda: j.names("list item", bar) == moved, WAIT, "the grouping list to read %s" % moved)
        assert bar_list(j, bar, "Totale") == ["IMPORTO"], j.names("list item", bar)
        j.click(j.find("list item", "IMPORTO", within=bar))
        j.click(strip_button(j, bar, "Elimina"))
        j.gone("list item", "IMPORTO", within=bar, timeout=WAIT)
        assert bar_list(j, bar, "Raggruppamento") == moved, j.names("list item", bar)
        for entry in moved:
            j.click(j.find("list item", entry, within=bar))
            j.click(strip_button(j, bar, "Elimina"))
            j.gone("list item", entry, within=bar, timeout=WAIT)
        j.wait_for(lambda: row_of(grid, "Esposito Costruzioni") is not None and row_of(grid, "NORD") is None, WAIT,
                   "every customer as a row of its own")

    with j.step("Alt+click on the heading IMPORTO of the ungrouped grid sorts by amount"):
        first = kvjourney.extents(cell(grid, 0, COL_AMOUNT))
        alt_click(j, first.x + first.width // 2, heading_y(grid))
        amounts = ["1000.00", "2890.25", "4100.00", "5000.00", "6750.00", "8300.50", "12500.00", "15200.00"]
        j.wait_for(lambda: column_texts(grid, COL_AMOUNT) == amounts, WAIT,
                   "the amounts in ascending order (they read %s)" % column_texts(grid, COL_AMOUNT))
        assert column_texts(grid, COL_CUSTOMER)[0] == "Romano Arredamenti", column_texts(grid, COL_CUSTOMER)

    with j.step("Salva asks a name and keeps the lists on the host as that setting"):
        mark = j.mark()
        j.click(j.find("push button", "Salva", within=bar))
        dialog = j.wait_for(lambda: (lambda w: w if w is not None and w.getRoleName() == "dialog" else None)(
            j.active_window()), what="the dialog that asks the setting's name")
        j.find("check box", "Utente", within=dialog)
        j.wait_for(lambda: j.focused() is not None and j.focused().getRoleName() == "text", WAIT,
                   "the focus in the name's field")
        j.type("Solo clienti")
        j.click(j.find("push button", "Salva", within=dialog))
        saved = j.wait_request("EXECGCWXO", after=mark)
        assert j.head(saved, "COMMAND").startswith("CALL JXSFLSTGS PARM('KVDEMO' 'CUSTDSPF' 'SALES' 'Solo clienti' "), \
            j.head(saved, "COMMAND")
        upload = [e for e in j.gateway_requests("*UPLOAD", after=mark)]
        assert upload, "no setting file reached the host"
        lists = uploaded_setting(upload[-1])
        assert "603=R();" in lists and "607=R();" in lists, lists
        submenu = hierarchies(j, grid)
        assert "Solo clienti" in j.names("menu item", submenu), j.names("menu item", submenu)

    with j.step("Elimina on the setting floated by Modifica deletes it on the host"):
        edit = j.find("menu item", "Modifica", within=submenu)
        j.click(edit)
        j.click(j.find("menu item", "Solo clienti", within=j.find("popup menu", within=edit, timeout=WAIT)))
        bar = settings_bar(j)
        mark = j.mark()
        j.click(j.find("push button", "Elimina", within=bar))
        question = j.find("alert")
        j.find("label", "Eliminare definitivamente le impostazioni correnti?", within=question)
        j.click(j.find("push button", re.compile(r"^(Sì|Si|Yes)$"), within=question))
        deleted = j.wait_request(None, after=mark, where=lambda e: j.action_of(e) in ("KVDELATR", "KVDELCATR"))
        assert j.head(deleted, "XFRULE").startswith("Solo clienti::"), j.head(deleted, "XFRULE")
        j.gone("alert")
        submenu = hierarchies(j, grid)
        items = [n for n in j.names("menu item", submenu) if n]
        assert items == ["Aggiunta", "Modifica", "Per cliente", "Per regione"], items

    with j.step("Per cliente chosen in Gerarchizzazioni is loaded from the host: a folder for each customer"):
        mark = j.mark()
        j.click(j.find("menu item", "Per cliente", within=submenu))
        asked = j.wait_request("GETDFT", after=mark)
        assert j.head(asked, "DFTKEY") == "CUSTDSPF  SALES     CLI", j.head(asked, "DFTKEY")
        # The customer's key column leads; the folder's label runs on over the row's region.
        j.wait_for(lambda: (lambda names: len(names) >= 2 and names[0] in CUSTOMERS and names[1] in REGIONS)(
            column_texts(grid, COL_CUSTOMER)), what="each customer a folder of its own over its row")
        assert headings(grid)[:2] == ["CLI..", "REGIONE"], headings(grid)

    # Settings that regroup or total the grid bring their columns and labels at once.
    def all_texts(grid, rows=60):
        table = grid.queryTable()
        out = []
        for r in range(min(rows, table.nRows)):
            for c in range(table.nColumns):
                acc = table.getAccessibleAt(r, c)
                out.append(acc.name if acc is not None else "")
        return out

    def labelled(grid, label_column, amount_column, label, amount):
        """Whether a row shows the label in one column and an amount matching the pattern in another."""
        table = grid.queryTable()
        for r in range(min(80, table.nRows)):
            a, b = table.getAccessibleAt(r, label_column), table.getAccessibleAt(r, amount_column)
            if a is not None and b is not None and a.name == label and re.fullmatch(amount, b.name or ""):
                return True
        return False

    def open_summaries(j, grid):
        """The tool bar's Espandi griglia, then Espandi un livello until no closed summary folder is left."""
        tool_bar = j.find("tool bar", "ToolBar")
        j.click(j.find("push button", "Espandi griglia", within=tool_bar))
        j.click(j.find("push button", "Espandi un livello", within=tool_bar))

    with j.step("Per regione chosen again: the region's total shows beside the label Totale"):
        submenu = hierarchies(j, grid)
        mark = j.mark()
        j.click(j.find("menu item", "Per regione", within=submenu))
        asked = j.wait_request("GETDFT", after=mark)
        assert j.head(asked, "DFTKEY") == "CUSTDSPF  SALES     REG", j.head(asked, "DFTKEY")
        j.wait_for(lambda: row_of(grid, "Riepilogo - SUD") is not None, what="the regions' summaries")
        open_summaries(j, grid)
        j.wait_for(lambda: labelled(grid, COL_CUSTOMER, COL_AMOUNT, "Totale", r"21\.?200[.,]00"),
                   what=lambda: "SUD's total 21200.00 beside Totale (the grid shows %s)"
                   % sorted(set(t for t in all_texts(grid) if t)))

    with j.step("a grouping level and an average added on the settings bar: a key column of their own, the totals labelled Totale and Media"):
        columns = len(headings(grid))
        submenu = hierarchies(j, grid)
        j.click(j.find("menu item", "Aggiunta", within=submenu))
        bar = settings_bar(j)
        source = kvjourney.extents(cell(grid, 0, COL_CUSTOMER))
        for page in ("Raggruppamento", "Media"):
            target = kvjourney.extents(j.find("push button", page, within=bar))
            heading = "CLIENTE" if page == "Raggruppamento" else "IMPORTO"
            source = kvjourney.extents(j.find("table column header", heading, within=grid))
            j.drag_points(source.x + source.width // 2, source.y + source.height // 2,
                          target.x + target.width // 2, target.y + target.height // 2, steps=20)
            j.wait_for(lambda: heading in bar_list(j, bar, page), what="%s on the page %s" % (heading, page))
        open_summaries(j, grid)
        # The customer's key column follows the region's; the sums stand right after the keys, so the labels
        # get a column of their own before them.
        j.wait_for(lambda: headings(grid)[:4] == ["REG..", "CLI..", "", "IMPORTO"],
                   what=lambda: "the key column CLI.. and the labels' column (headings %s)" % headings(grid))
        assert len(headings(grid)) == columns + 1, (headings(grid), columns)
        for label, amount in (("Totale", r"21\.?200[.,]00"), ("Media", r"7\.?066[.,]67")):
            j.wait_for(lambda: labelled(grid, 2, 3, label, amount),
                       what=lambda: "SUD's %s beside its label (the grid shows %s)"
                       % (label, sorted(set(t for t in all_texts(grid) if t))))

    with j.step("Salva on the settings bar asks in a dialog whose title shows whole in its window's bar"):
        j.click(j.find("push button", "Salva", within=bar))
        dialog = j.wait_for(lambda: (lambda w: w if w is not None and w.getRoleName() == "dialog" else None)(
            j.active_window()), what="the dialog that asks the setting's name")
        assert dialog.name == "Kestrav400 - Impostazione Estremi Di Personalizzazione", dialog.name
        d = kvjourney.extents(dialog)
        # The window manager writes the title in light letters, centred in the bar above the dialog, between
        # the window's icon on the left and its three buttons on the right; a title cut to the bar fills it.
        left, right = d.x + 24, d.x + d.width - 64
        strip = j.pixels(left, d.y - 18, right - left, 13)

        lit = [c for c in range(right - left) if any(min(row[c]) > 215 for row in strip)]
        assert lit, "no title in the dialog's bar"
        spare = min(lit[0], right - left - 1 - lit[-1])
        assert spare >= 15, "the title fills its bar (%d pixels spare beside it)" % spare
        j.click(j.find("push button", re.compile(r"Esci / Annulla"), within=dialog))
        j.gone("dialog", dialog.name)
