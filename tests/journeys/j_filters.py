"""The filter pane of the lists: Alt+F opens it above the grid and closes it again; on the sales list a
filter typed in the pane's cells, or picked from a cell's list of the column's values, keeps only the rows
that pass once Enter has brought the list again, the filtered headings turn red, each pane row is an
alternative, and Tab goes on to the grid.

Helpers the runner library does not have yet (kept here until they are folded into kvjourney.py):
- grid_of, pane_of, no_pane: the subfile grid is the lowest showing table, the filter pane the one above it.
- customers_shown: opens every region folder and lists the customers the grouped grid shows.
"""

import re
import time

import kvjourney

LISTS = "Lists, SQL grids and the settings bar as a user works them"
REGIONS = ("CENTRO", "NORD", "SUD")
COL_TREE, COL_CUSTOMER, COL_AMOUNT = range(3)
SALES = {"Rossi Forniture S.r.l.": ("NORD", 12500.00), "Ferrari Trasporti S.p.A.": ("NORD", 8300.50),
         "Bianchi & Figli": ("NORD", 4100.00), "Conti Alimentari": ("CENTRO", 6750.00),
         "Greco Tessuti": ("CENTRO", 2890.25), "Esposito Costruzioni": ("SUD", 15200.00),
         "Russo Elettronica": ("SUD", 5000.00), "Romano Arredamenti": ("SUD", 1000.00)}







def headings(table):
    t = table.queryTable()
    return [t.getColumnDescription(c) for c in range(t.nColumns)]


def tables(j, session):
    return [t for t in j.find_all("table", None, session, nested=False) if kvjourney.extents(t).height > 0]


def grid_of(j, session):
    """The subfile grid: the lowest showing table (the filter pane stands above it)."""
    def found():
        shown = sorted(tables(j, session), key=lambda t: kvjourney.extents(t).y)
        return shown[-1] if shown and shown[-1].queryTable().nRows > 0 else None
    return j.wait_for(found, what="the grid")


def pane_of(j, session, timeout=kvjourney.WAIT_TIMEOUT):
    """The filter pane: the showing table above the grid."""
    def found():
        shown = sorted(tables(j, session), key=lambda t: kvjourney.extents(t).y)
        return shown[0] if len(shown) >= 2 else None
    return j.wait_for(found, timeout, "the filter pane")


def no_pane(j, session):
    return len(tables(j, session)) == 1


def cell(table, row, column):
    return table.queryTable().getAccessibleAt(row, column)


def column_texts(grid, column, rows=30):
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






def red(r, g, b):
    return r > 150 and r > g + 80 and r > b + 80


def owner_table(acc):
    while acc is not None and acc.getRoleName() != "table":
        acc = acc.parent
    return acc


def customers_shown(j, grid):
    """The customers the grid shows, every region folder opened (a click on a folder that came while the
    list was being drawn again is clicked once more)."""
    def is_open(region):
        t = column_texts(grid, COL_CUSTOMER)
        return region not in t or (t.index(region) + 1 < len(t) and t[t.index(region) + 1] in SALES)

    for region in REGIONS:
        clicked = [0.0]

        def opened():
            if is_open(region):
                return True
            if time.monotonic() - clicked[0] > 2:
                clicked[0] = time.monotonic()
                j.click(cell(grid, row_of(grid, region), COL_TREE))
            return False
        j.wait_for(opened, kvjourney.WAIT_TIMEOUT, "the customers of %s" % region)
    return sorted(t for t in column_texts(grid, COL_CUSTOMER, 60) if t in SALES)


def open_sales(j, session):
    j.shows_cell(session, "Rossi Forniture S.r.l.")
    mark = j.mark()
    j.key("F6")
    sent = j.wait_request("PROCEED", after=mark)
    assert (j.head(sent, "MSTFMTN"), j.head(sent, "DSPAID")) == ("KVLISTCTL", "36"), \
        (j.head(sent, "MSTFMTN"), j.head(sent, "DSPAID"))
    j.shows_cell(session, "NORD")
    return grid_of(j, session)


def click_cell(j, pane, row, column):
    """A click on the left end of the pane's cell: a cell being edited has its list's arrow at its right."""
    e = kvjourney.extents(cell(pane, row, column))
    j.click_at(e.x + 5, e.y + e.height // 2)


def blue(r, g, b):
    return b > 150 and b > r + 60 and b > g + 20


def type_filter(j, pane, row, column, text):
    """The filter typed in the pane's cell in place of what it held ("" empties it): a click on the cell
    and the keys at once. The click on the current cell opens its editor with the cell's text selected, on
    another one makes it the current cell, where the first key opens the editor: either way what is typed
    takes the place of the text."""
    click_cell(j, pane, row, column)
    if text:
        j.type(text)
    else:
        j.type("x")
        j.key("BackSpace")


def selection_width(j, pane, row, column):
    """Ctrl+A in the cell's editor: how wide the selection's blue shows, its longest unbroken run in a line
    (the editor may be wider than its column: the strip reaches 300 pixels to the right of the cell; the
    lines of the editor's blue focus frame at the top and bottom are left out)."""
    j.key("ctrl+a")
    e = kvjourney.extents(cell(pane, row, column))

    def longest(line):
        best = run = 0
        for p in line:
            run = run + 1 if blue(*p) else 0
            best = max(best, run)
        return best

    def width():
        shown = j.pixels(e.x, e.y, 300, e.height)
        return max(longest(line) for line in shown[3:-3])
    return j.wait_for(width, what="the typed text selected in the cell's editor")


def holds(j, session, row, column, text):
    """After Enter: the pane's cell holds the filter typed."""
    j.wait_for(lambda: cell(pane_of(j, session), row, column).name == text,
               what=lambda: "the pane's cell to hold %r (it holds %r)"
               % (text, cell(pane_of(j, session), row, column).name))


def enter_again(j, session):
    """Enter: the host answers the sales list again; the grid that shows it."""
    mark = j.mark()
    j.key("Return")
    sent = j.wait_request("PROCEED", after=mark)
    assert (j.head(sent, "MSTFMTN"), j.head(sent, "DSPAID")) == ("KVSALESCTL", "F1"), \
        (j.head(sent, "MSTFMTN"), j.head(sent, "DSPAID"))
    return sent


def passing(test):
    return sorted(name for name, (region, amount) in SALES.items() if test(name, region, amount))


with kvjourney.Journey("filters", scenario="sflfilters") as j:
    session = j.find("frame", re.compile(r"^KESTRAV400 Session"), within=j.main_window)

    with j.step("Alt+F on the customer list opens the filter pane above its grid"):
        j.find("combo box", within=session)
        j.key("Return")
        j.shows_cell(session, "Rossi Forniture S.r.l.")
        grid = grid_of(j, session)
        assert no_pane(j, session), [headings(t) for t in tables(j, session)]
        j.key("alt+f")
        pane = pane_of(j, session)
        assert kvjourney.extents(pane).y + kvjourney.extents(pane).height <= kvjourney.extents(grid).y, (kvjourney.extents(pane).y, kvjourney.extents(grid).y)

    with j.step("Alt+F again closes the filter pane, the focus back in the grid"):
        j.key("alt+f")
        j.wait_for(lambda: no_pane(j, session), what="the filter pane to close")
        j.wait_for(lambda: owner_table(j.focused()) is not None and owner_table(j.focused()) == grid_of(j, session),
                   what="the focus in the grid")

    with j.step("on the sales list Alt+F opens the filter pane with the focus in its first cell"):
        grid = open_sales(j, session)
        j.key("alt+f")
        pane = pane_of(j, session)
        j.wait_for(lambda: owner_table(j.focused()) == pane, what="the focus in the filter pane")

    with j.step("Tab in the filter pane goes on to the grid"):
        j.key("Tab")
        j.wait_for(lambda: owner_table(j.focused()) == grid_of(j, session),
                   what=lambda: "the focus in the grid (it is on %s)" % j.describe(j.focused()))
        # The grid's current cell is in the pane's column.
        focus = j.focused()
        assert focus.getRoleName() == "table cell" and j.cell_place(focus)[1] == COL_TREE, \
            (j.describe(focus), j.cell_place(focus) if focus.getRoleName() == "table cell" else None)

    with j.step("NORD typed on the pane's cell under REG.. right after a click shows whole while it is typed"):
        # The cell is the pane's current one: the click opens its editor, and the letters typed at once go in.
        click_cell(j, pane, 0, COL_TREE)
        j.type("N")
        one = selection_width(j, pane, 0, COL_TREE)
        j.key("End")
        j.type("ORD")
        # The column is five characters wide; the editor shows the four of NORD beside its list's button.
        four = selection_width(j, pane, 0, COL_TREE)
        assert four >= 3.5 * one, "NORD selected shows %d pixels wide, its N %d" % (four, one)
        j.key("End")

    with j.step("one Enter on NORD keeps only the northern customers once the list comes again"):
        sent = enter_again(j, session)
        # The filter stays in the client: the host gets the list's Enter without it.
        assert "='NORD'" not in (sent.get("body") or ""), "the filter went to the host"
        grid = grid_of(j, session)
        j.wait_for(lambda: "CENTRO" not in column_texts(grid, COL_CUSTOMER), what="the region CENTRO to go")
        shown = customers_shown(j, grid)
        assert shown == passing(lambda n, r, a: r == "NORD"), shown

    with j.step("the filtered heading REG.. turns red"):
        table = grid.queryTable()
        j.wait_for(lambda: j.colour_count(table.getColumnHeader(COL_TREE), red) > 10, what="red in the heading REG..")
        # The heading CLIENTE carries only the small red mark of its host commands, not red text.
        others = j.colour_count(table.getColumnHeader(COL_CUSTOMER), red)
        assert others <= 10, "CLIENTE has %d red pixels too" % others

    with j.step("SUD OR CENTRO typed under Regione keeps the customers of both regions"):
        pane = pane_of(j, session)
        # Typed over the cell that holds NORD: the new filter takes its place.
        type_filter(j, pane, 0, COL_TREE, "SUD OR CENTRO")
        enter_again(j, session)
        holds(j, session, 0, COL_TREE, "SUD OR CENTRO")
        grid = grid_of(j, session)
        j.wait_for(lambda: "NORD" not in column_texts(grid, COL_CUSTOMER), what="the region NORD to go")
        shown = customers_shown(j, grid)
        assert shown == passing(lambda n, r, a: r in ("SUD", "CENTRO")), shown

    with j.step(">= 1000 AND < 5000 under Importo, Regione emptied, keeps the amounts from 1000 to under 5000"):
        pane = pane_of(j, session)
        type_filter(j, pane, 0, COL_TREE, "")
        type_filter(j, pane, 0, COL_AMOUNT, ">= 1000 AND < 5000")
        enter_again(j, session)
        holds(j, session, 0, COL_TREE, "")
        holds(j, session, 0, COL_AMOUNT, ">= 1000 AND < 5000")
        grid = grid_of(j, session)
        want = passing(lambda n, r, a: 1000 <= a < 5000)
        j.wait_for(lambda: customers_shown(j, grid_of(j, session)) == want,
                   what=lambda: "only %s (the grid shows %s)" % (want, customers_shown(j, grid_of(j, session))))

    with j.step("LIKE R% under Cliente, Importo emptied, keeps the customers whose name begins with R; CLIENTE red"):
        pane = pane_of(j, session)
        type_filter(j, pane, 0, COL_AMOUNT, "")
        type_filter(j, pane, 0, COL_CUSTOMER, "LIKE R%")
        enter_again(j, session)
        holds(j, session, 0, COL_AMOUNT, "")
        holds(j, session, 0, COL_CUSTOMER, "LIKE R%")
        want = passing(lambda n, r, a: n.startswith("R"))
        j.wait_for(lambda: customers_shown(j, grid_of(j, session)) == want,
                   what=lambda: "only %s (the grid shows %s)" % (want, customers_shown(j, grid_of(j, session))))
        table = grid_of(j, session).queryTable()
        j.wait_for(lambda: j.colour_count(table.getColumnHeader(COL_CUSTOMER), red) > 10, what="red in CLIENTE")
        assert j.colour_count(table.getColumnHeader(COL_TREE), red) <= 10, "REG.. is still red"

    with j.step("a second pane row is an alternative: LIKE R% or CENTRO"):
        pane = pane_of(j, session)
        click_cell(j, pane, 0, COL_TREE)
        j.key("Escape", "Down")
        j.type("CENTRO")
        enter_again(j, session)
        want = passing(lambda n, r, a: n.startswith("R") or r == "CENTRO")
        j.wait_for(lambda: customers_shown(j, grid_of(j, session)) == want,
                   what=lambda: "only %s (the grid shows %s)" % (want, customers_shown(j, grid_of(j, session))))

    with j.step("the filter pane scrolled sideways by its keys gives the grid the same left column"):
        grid = grid_of(j, session)
        last = grid.queryTable().nColumns - 1
        # The grid is as wide as its columns: CLIENTE widened by its heading's edge gives it room to scroll.
        c = kvjourney.extents(cell(grid, 0, COL_CUSTOMER))
        heading = kvjourney.extents(grid.queryTable().getColumnHeader(COL_CUSTOMER))
        y = heading.y + heading.height // 2
        j.drag_points(c.x + c.width - 1, y, c.x + c.width + 399, y)
        j.wait_for(lambda: kvjourney.extents(cell(grid, 0, COL_CUSTOMER)).width >= c.width + 300,
                   what="the column CLIENTE to be about 400 pixels wider")
        g = kvjourney.extents(grid)
        assert kvjourney.extents(cell(grid, 0, last)).x >= g.x + g.width, "the last column shows before the scroll"
        # Alt+F closes the pane and opens it again with the focus in its first empty row.
        j.key("alt+f")
        j.wait_for(lambda: no_pane(j, session), what="the filter pane to close")
        j.key("alt+f")
        pane = pane_of(j, session)
        j.wait_for(lambda: owner_table(j.focused()) == pane, what="the focus in the filter pane")
        row = j.cell_place(j.focused())[0]
        # End goes to the row's last cell: the pane scrolls it into sight, the grid with it.
        j.key("End")

        def aligned():
            p, s = kvjourney.extents(cell(pane, row, last)), kvjourney.extents(cell(grid, 0, last))
            return p.width > 0 and p.x + p.width <= g.x + g.width and abs(p.x - s.x) <= 1
        j.wait_for(aligned, what=lambda: "the grid's last column under the pane's (pane at x %d, grid at x %d)"
                   % (kvjourney.extents(cell(pane, row, last)).x, kvjourney.extents(cell(grid, 0, last)).x))
        # The grid's left column is the pane's: IMPORTO under IMPORTO, the start of CLIENTE out of sight.
        p, s = kvjourney.extents(cell(pane, row, COL_AMOUNT)), kvjourney.extents(cell(grid, 0, COL_AMOUNT))
        assert abs(p.x - s.x) <= 1 and abs(p.width - s.width) <= 1, (p, s)
        left = kvjourney.extents(grid.queryTable().getRowHeader(0))
        e = kvjourney.extents(cell(grid, 0, COL_CUSTOMER))
        assert e.x < left.x + left.width, "CLIENTE's left edge still shows at x %d (cells from x %d)" \
            % (e.x, left.x + left.width)
        # Tab takes the pane's column on to the grid: End moved the pane's current cell.
        j.key("Tab")
        j.wait_for(lambda: owner_table(j.focused()) == grid_of(j, session), what="the focus in the grid")
        assert j.cell_place(j.focused())[1] == last, j.describe(j.focused())
