"""Export from the sales list: a range of cells selected (Shift+click, or dragged over) stays selected, the
grid's corner shows the export mark, and its right-click menu "Esporta in Excel" writes the range as a
workbook, one column of the sheet per column with its heading in bold, for the desktop to open."""

import glob
import os
import re
import zipfile

import kvjourney

SALES_TITLE = "Anagrafica clienti - Vendite per regione"
F6_AID = "36"
# The client keeps its temporary files in a folder of its own under the user's temporary folder.
WORKBOOKS = "@KV*/KVL*.xlsx"


def background(j, cell):
    """The colour most of the cell shows."""
    seen = [p for row in j.snapshot(cell) for p in row]
    return max(set(seen), key=seen.count)


_corner = {}


def corner(j, grid):
    """The grid's corner: above the row headings, beside the column headings."""
    if grid not in _corner:
        _, y = j.centre(j.find("table column header", "REG..", within=grid))
        x, _ = j.centre(j.find("table row header", "1", within=grid))
        _corner[grid] = (x, y)
    return _corner[grid]


def cells_of(j, grid):
    """The grid's showing cells by name (one walk of the grid: it has many rows)."""
    found = {}
    for cell in j.find_all("table cell", None, grid):
        found.setdefault(cell.name, cell)
    return found


def corner_mark(j, grid):
    """The points of the corner in a strong green (the export mark)."""
    x, y = corner(j, grid)
    return sum(1 for row in j.pixels(x - 9, y - 9, 18, 18) for r, g, b in row if g > 90 and r < 90 and b < 90)


def workbooks(j):
    return set(glob.glob(os.path.join(j.tmpdir, WORKBOOKS)))


def sheet(path):
    """The workbook's first sheet: {cell: (text or number, bold)}."""
    z = zipfile.ZipFile(path)
    strings = [re.sub(r"<[^>]+>", "", s) for s in
               re.findall(r"<si>(.*?)</si>", z.read("xl/sharedStrings.xml").decode(), re.S)]
    styles = z.read("xl/styles.xml").decode()
    fonts = re.findall(r"<font>(.*?)</font>", re.search(r"<fonts[^>]*>(.*?)</fonts>", styles, re.S).group(1), re.S)
    xfs = re.findall(r"<xf [^>]*>", re.search(r"<cellXfs[^>]*>(.*?)</cellXfs>", styles, re.S).group(1))
    bold = [("<b/>" in fonts[int(re.search(r'fontId="(\d+)"', xf).group(1))]) for xf in xfs]
    cells = {}
    for ref, attrs, value in re.findall(r'<c r="([A-Z]+\d+)"([^>]*)>\s*<v>([^<]*)</v>',
                                        z.read("xl/worksheets/sheet1.xml").decode()):
        style = re.search(r's="(\d+)"', attrs)
        shown = strings[int(value)] if 't="s"' in attrs else float(value)
        cells[ref] = (shown, bold[int(style.group(1))] if style else False)
    return cells


def export(j, popups, grid):
    """Esporta in Excel from the corner's menu: the new workbook and what the message box says."""
    before = workbooks(j)
    menu = popups.open(lambda: j.click_at(*corner(j, grid), button=3))
    j.click(j.find("menu item", "Esporta in Excel", within=menu))
    # The file shows as soon as it is created; it is the workbook once it is written whole.
    new = j.wait_for(lambda: {p for p in workbooks(j) - before if zipfile.is_zipfile(p)},
                     what="a new workbook written whole in the client's temporary folder")
    assert len(new) == 1, new
    return new.pop()


def close_box_left(j):
    """What the desktop does with the workbook is the opening step's to check; a box it leaves is closed."""
    try:
        alert = j.find("alert", timeout=5)
    except kvjourney.JourneyError:
        alert = None
    if alert is not None:
        j.click(j.find("push button", "OK", within=alert))
        j.gone("alert")


def export_range(j, popups, grid, first, last):
    """Selects the cells from the point `first` to `last` (a click, then a click with Shift), exports them
    and closes the box the desktop's opening left: the workbook's cells."""
    j.click_at(*first)
    j.xdotool("keydown", "shift")
    try:
        j.click_at(*last)
    finally:
        j.xdotool("keyup", "shift")
    j.wait_for(lambda: corner_mark(j, grid) > 10, what="the export mark in the grid's corner")
    book = export(j, popups, grid)
    close_box_left(j)
    return sheet(book)


with kvjourney.Journey("export", opener=True) as j:
    popups = kvjourney.Popups(j)
    session = grid = None

    with j.step("F6 on the customer list shows the sales grouped by region"):
        session = j.find("frame", re.compile(r"^KESTRAV400 Session"), within=j.main_window)
        j.find("combo box", within=session)
        j.key("Return")
        j.find("label", "Anagrafica clienti - Elenco", within=session)
        j.find("table", within=session)
        mark = j.mark()
        j.key("F6")
        j.wait_request("PROCEED", after=mark, where=lambda e: j.head(e, "DSPAID") == F6_AID)
        j.find("label", SALES_TITLE, within=session)
        grid = j.find("table", within=session)

    with j.step("a click on CENTRO's folder opens it: its customers show"):
        x, y, w, h = kvjourney.extents(j.find("table column header", "REG..", within=grid))
        folder = j.find("table cell", "CENTRO", within=grid)
        # The tree's box sits at the start of the tree column.
        j.click_at(x + 6, j.centre(folder)[1])
        j.find("table cell", "Conti Alimentari", within=grid)
        cell = cells_of(j, grid)
        assert "Greco Tessuti" in cell and "2890.25" in cell, sorted(cell)

    with j.step("Shift+click selects a range of cells, it stays selected and the corner shows the export mark"):
        white = background(j, cell["Riepilogo - CENTRO"])
        assert corner_mark(j, grid) == 0, "the export mark before any range"
        j.click(cell["Conti Alimentari"])
        j.xdotool("keydown", "shift")
        try:
            j.click(cell["2890.25"])
        finally:
            j.xdotool("keyup", "shift")
        j.wait_for(lambda: corner_mark(j, grid) > 10, what="the export mark in the grid's corner")
        for name in ("6750.00", "Greco Tessuti", "2890.25"):
            colour = background(j, cell[name])
            assert colour != white, "%s shows %s like the cells outside the range" % (name, colour)

    with j.step("the corner's menu Esporta in Excel writes the range as a workbook, headings in bold"):
        book = export(j, popups, grid)
        cells = sheet(book)
        assert cells == {"A1": ("CLIENTE", True), "A2": ("Conti Alimentari", False),
                         "A3": ("Greco Tessuti", False), "B1": ("IMPORTO", True),
                         "B2": (6750.0, False), "B3": (2890.25, False)}, cells

    with j.step("the desktop opens the workbook, no message"):
        j.wait_for(lambda: book in j.opened(),
                   what=lambda: "the desktop asked to open %s (it got %r)" % (book, j.opened()))
        alert = j.find_all("alert")
        said = [j.text(l) for a in alert for l in j.find_all("label", None, a)]
        assert not said, "the export says %r" % said

    with j.step("a range dragged over stays selected and is what Esporta in Excel writes"):
        j.click(cell["Riepilogo - CENTRO"])
        j.drag(cell["Conti Alimentari"], cell["2890.25"])
        j.wait_for(lambda: corner_mark(j, grid) > 10, what="the export mark in the grid's corner")
        for name in ("6750.00", "Greco Tessuti"):
            colour = background(j, cell[name])
            assert colour != white, "%s shows %s like the cells outside the range" % (name, colour)
        book = export(j, popups, grid)
        close_box_left(j)
        cells = sheet(book)
        assert [cells.get(c, (None,))[0] for c in ("A1", "A2", "A3", "B1", "B2", "B3")] == \
            ["CLIENTE", "Conti Alimentari", "Greco Tessuti", "IMPORTO", 6750.0, 2890.25], cells

    with j.step("a range over a region's folder and its summary writes their labels as the grid shows them, "
                "with no amounts under them"):
        # CENTRO is open: its folder, its two customers, then its closed summary. The labels run on across
        # the amounts' column, which shows nothing of them.
        folder, summary = cell["CENTRO"], cell["Riepilogo - CENTRO"]
        cells = export_range(j, popups, grid, (j.centre(cell["Conti Alimentari"])[0], j.centre(folder)[1]),
                             (j.centre(cell["6750.00"])[0], j.centre(summary)[1]))
        written = [cells.get(c, ("",))[0] for c in ("A1", "A2", "A3", "A4", "A5", "B1", "B2", "B3", "B4", "B5")]
        assert written == ["CLIENTE", "CENTRO", "Conti Alimentari", "Greco Tessuti", "Riepilogo - CENTRO",
                           "IMPORTO", "", 6750.0, 2890.25, ""], cells

    # The grouped grid's columns moved by their headings: a heading dropped on another's right half goes after
    # it, on its left half before it, and the region's key column stays in front.
    MOVED = ("CLIENTE", "IMPORTO", "ANDAMENTO")

    def headings(grid):
        table = grid.queryTable()
        return [table.getColumnDescription(c) for c in range(table.nColumns)]

    def moved_order(grid):
        return [h for h in headings(grid) if h in MOVED]

    def drop_heading(j, grid, name, onto, half):
        """Drags the heading `name` onto the `half` ("left" or "right") of the heading `onto`."""
        source = kvjourney.extents(j.find("table column header", name, within=grid))
        target = kvjourney.extents(j.find("table column header", onto, within=grid))
        y = source.y + source.height // 2
        x = target.x + (target.width * 3 // 4 if half == "right" else target.width // 4)
        j.drag_points(source.x + source.width // 2, y, x, y, steps=20)

    def moves_to(j, grid, name, onto, half, order, columns):
        """The drop, then the order the headings read; the grid keeps its columns: no column added, none
        unnamed that was not, the region's key column first."""
        drop_heading(j, grid, name, onto, half)
        j.wait_for(lambda: moved_order(grid) == order,
                   what=lambda: "the headings to read %s (they read %s)" % (order, headings(grid)))
        shown = headings(grid)
        assert shown[0] == "REG.." and sorted(shown) == sorted(columns), \
            "the grid's headings read %s after the move, %s before" % (shown, columns)

    with j.step("IMPORTO dropped on the right half of ANDAMENTO's heading goes after it: CLIENTE, ANDAMENTO, IMPORTO"):
        columns = headings(grid)
        assert moved_order(grid) == ["CLIENTE", "IMPORTO", "ANDAMENTO"], headings(grid)
        moves_to(j, grid, "IMPORTO", "ANDAMENTO", "right", ["CLIENTE", "ANDAMENTO", "IMPORTO"], columns)

    with j.step("ANDAMENTO dropped on the left half of IMPORTO's heading goes before IMPORTO, not before CLIENTE"):
        moves_to(j, grid, "ANDAMENTO", "IMPORTO", "right", ["CLIENTE", "IMPORTO", "ANDAMENTO"], columns)
        moves_to(j, grid, "ANDAMENTO", "IMPORTO", "left", ["CLIENTE", "ANDAMENTO", "IMPORTO"], columns)

    with j.step("CLIENTE dropped on the right half of IMPORTO's heading goes after it: ANDAMENTO, IMPORTO, CLIENTE"):
        moves_to(j, grid, "CLIENTE", "IMPORTO", "right", ["ANDAMENTO", "IMPORTO", "CLIENTE"], columns)

    with j.step("after the moves a region exported writes its customers' names under CLIENTE and its total under IMPORTO"):
        # CENTRO is open: its summary folder opens by its tree column and shows the region's total.
        x = kvjourney.extents(j.find("table column header", "REG..", within=grid)).x
        j.click_at(x + 6, j.centre(j.find("table cell", "Riepilogo - CENTRO", within=grid))[1])
        total = j.find("table cell", re.compile(r"^9\.?640[.,]25$"), within=grid)
        cell = cells_of(j, grid)
        start = j.find("table column header", "ANDAMENTO", within=grid)
        end = j.find("table column header", "CLIENTE", within=grid)
        cells = export_range(j, popups, grid, (j.centre(start)[0], j.centre(cell["Conti Alimentari"])[1]),
                             (j.centre(end)[0], j.centre(total)[1]))
        by_heading = {cells.get(c + "1", ("",))[0]: [cells.get("%s%d" % (c, r), ("",))[0] for r in range(2, 6)]
                      for c in "ABC"}
        assert by_heading.get("CLIENTE") == ["Conti Alimentari", "Greco Tessuti", "", ""], cells
        assert by_heading.get("IMPORTO") == [6750.0, 2890.25, "", 9640.25], cells
