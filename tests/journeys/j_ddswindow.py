"""A program whose first screen is a window (scenario ddswindow, DDS member KEYSWIN): the window, a question
of output fields only, opens with nothing of a screen under it. It shows within the session window, its
keys are on the keys bar, its title is the text the program sets in the field its WDWTITLE names, and what
is pressed in it reaches the host from the window's record; the screen that follows takes its keys as any
screen, shows the job's date edited by its edit code and the identifier of the message its message field
names (no message file here), and its time field shows the host's time and sends the one typed. The record
the member's ASSUME names never shows.

Then a program of windows only (DDS member WINDOWS), started from the command prompt: a window holding
only its title shows the whole area its WINDOW gives; the window shown in its place (its WINDOW names the
first) opens where the first stands, as large, its last line within reach; a list in a window shows its
thirteen records in a grid inside the window, and an option typed into a record reaches the host."""

import re
import time

import kvjourney

WINDOW_TITLE = "Confirm order"
PROGRAM_TITLE = "Title 1"  # the program's value of the field its window title names
NEXT_TITLE = "Order confirmed"
ENTER_AID, F3_AID = "F1", "33"
WINDOWS_PROGRAM = "CALL PGM(KVDDS/WINDOWS)"
KEYS_PROGRAM = "CALL PGM(KVDDS/KEYSWIN)"
ORDER_TITLE, CONFIRM, LIST_TEXT = "Order entry", "Confirm  . :", "Type 5=Display, press Enter."
LIST_ROWS = 13
SCHEMAS_PROGRAM, SCHEMAS_TITLE = "CALL PGM(KVDDS/SCHEMAS)", "Library schemas"
WIDE_PROGRAM, WIDE_ROWS = "CALL PGM(KVDDS/WIDELIST)", 7
# The constants indicators 82, 84 and 85 (all off) choose: the ones that show and the ones that do not.
SELECTED, NOT_SELECTED = ("Name to find:", "Shown heading"), ("First Schema:", "Hidden heading", "Never shown")


def inside(inner, outer):
    a, b = kvjourney.extents(inner), kvjourney.extents(outer)
    return a.width > 0 and a.height > 0 and b.x <= a.x and b.y <= a.y and \
        a.x + a.width <= b.x + b.width and a.y + a.height <= b.y + b.height


def window_of(label):
    """The window (popup) a label of a window record lies in: the label's form, then the window around it."""
    return label.parent.parent


def command_prompt(j):
    """Comandi > Generic Command Prompt: the prompt's command field."""
    j.click(j.find("menu item", "Generic Command Prompt", within=j.open_menu("Comandi")))
    return j.find("text", None, within=j.find("dialog", "Prompt esecuzione comandi"))


def customers(grid, rows=LIST_ROWS + 3):
    """The customer column of the grid's first rows, as its cells show them."""
    table = grid.queryTable()
    return [(table.getAccessibleAt(r, 2).name or "").strip() for r in range(min(rows, table.nRows))]


def start_program(j, program):
    """Starts a program from the command prompt and waits for the host to get its command."""
    command = command_prompt(j)
    j.click(command)
    j.key("ctrl+a")
    j.type(program)
    j.wait_for(lambda: j.text(command) == program, what="the command in the prompt")
    mark = j.mark()
    j.key("Return")
    j.wait_request("START", after=mark, where=lambda e: j.head(e, "CMD") == program)


def rows_shown(grid, rows, column=1):
    """Whether the grid shows its first rows whole, inside its own box (the rows below a scroll bar's
    reach lie outside it)."""
    table = grid.queryTable()
    return table.nRows >= rows and all(inside(table.getAccessibleAt(r, column), grid) for r in range(rows))


def alone(j, within, label):
    """The names of the labels whose box meets the label's: only its own where nothing covers it."""
    a = kvjourney.extents(label)
    return [o.name for o in j.find_all("label", None, within)
            if (lambda b: b.x < a.x + a.width and a.x < b.x + b.width and
                b.y < a.y + a.height and a.y < b.y + b.height)(kvjourney.extents(o))]


def across_bars(j, within):
    """The showing scroll bars across the object (horizontal ones)."""
    return [b for b in j.find_all("scroll bar", None, within)
            if (lambda e: e.width > 2 * e.height)(kvjourney.extents(b))]


def schema_row(grid, row):
    """A record of the schemas' grid as its cells show it, left to right."""
    table = grid.queryTable()
    cells = sorted((table.getAccessibleAt(row, c) for c in range(table.nColumns)),
                   key=lambda c: kvjourney.extents(c).x)
    return [(c.name or "").strip() for c in cells]


def schema_columns(grid):
    """Where the grid's columns start across the screen, in the grid's column order."""
    table = grid.queryTable()
    return [kvjourney.extents(table.getAccessibleAt(1, c)).x for c in range(table.nColumns)]


def sent_rows(entry, subfile):
    """The records of a subfile a request carries: {rrn: {field: value}}."""
    rows = {}
    for row in re.findall(r"<KVROW>(.*?)</KVROW>", entry.get("body") or "", re.S):
        fields = dict(re.findall(r"<([A-Z0-9_]+)(?: [^>]*)?>([^<]*)</\1>", row))
        rows[fields.get(subfile + "RRN")] = fields
    return rows


with kvjourney.Journey("ddswindow", scenario="ddswindow", client_args=["/P"]) as j:
    session = j.find("frame", re.compile(r"^KESTRAV400 Session"), within=j.main_window)
    keys_bar = j.find("tool bar", "Function Keys Bar")

    with j.step("the window opens within the session window, its question whole"):
        title = j.find("label", WINDOW_TITLE, within=j.main_window)
        question = j.find("label", "Press Enter to confirm.", within=j.main_window)
        j.wait_for(lambda: inside(title, session) and inside(question, session),
                   what="the window's texts within the session window")

    with j.step("the window's title is the text its program sets in its title field"):
        j.find("label", PROGRAM_TITLE, within=j.main_window)
        assert not j.find_all("label", re.compile(r"\*TEXT"), j.main_window), "the title's keyword shows as text"

    with j.step("the window's keys bar offers F3 and F12"):
        kvjourney.offers_keys(j, keys_bar, "F3=Exit", "F12=Cancel")

    with j.step("Enter in the window reaches the host from the window's record and the next screen comes"):
        j.click(title)
        j.send("Return", "KVASK", ENTER_AID)
        j.find("label", NEXT_TITLE, within=session)

    with j.step("the next screen's job date shows edited by its edit code Y, day, month and year"):
        # The host dated the screen today, or yesterday when it answered just before midnight.
        now = time.time()
        days = {time.strftime("%d/%m/%y", time.localtime(now - back)) for back in (0, 86400)}
        dates = lambda: {o.name for o in j.find_all("label", re.compile(r"^\d\d/\d\d/\d\d$"), session)}
        j.wait_for(lambda: days & dates(), what="the job's date as day/month/year")

    with j.step("the next screen's message field shows its message's identifier, not the field's name"):
        j.find("label", "ORD0001", within=session)
        assert not j.find_all("label", re.compile(r"^Dmsg"), session), "the message field shows its name"

    with j.step("the next screen's delivery time shows the host's time"):
        delivery = lambda: j.field_of(session, "Time  . . :")
        j.wait_text(delivery, "12:30:00", "the host's time in the delivery time")

    with j.step("a time typed into the delivery time reaches the host with Enter and comes back as typed"):
        j.click(delivery())
        j.key("ctrl+a")
        j.type("17:45:00")
        j.wait_text(delivery, "17:45:00", "the time typed")
        sent = j.send("Return", "KVDONE", ENTER_AID)
        assert j.sent_field(sent, "DTIME") == "17:45:00", j.sent_field(sent, "DTIME")
        j.find("label", WINDOW_TITLE, within=j.main_window)
        j.click(j.find("label", WINDOW_TITLE, within=j.main_window))
        j.send("Return", "KVASK", ENTER_AID)
        j.find("label", NEXT_TITLE, within=session)
        j.wait_text(delivery, "17:45:00", "the time the host kept")

    with j.step("F3 on the next screen reaches the host, which ends the program"):
        box = kvjourney.extents(session)
        j.click_at(box.x + box.width - 30, box.y + box.height - 30)
        j.send("F3", "KVDONE", F3_AID)

    with j.step("a program started from the command prompt opens a window holding only its title: the window "
                "shows the whole 25 columns by 19 lines of its WINDOW, within its session window"):
        count = len(j.sessions())
        start_program(j, WINDOWS_PROGRAM)
        title = j.find("label", ORDER_TITLE, within=j.main_window)
        j.wait_for(lambda: len(j.sessions()) == count + 1, what="the program's session window")
        orders = j.sessions()[-1]
        first = window_of(title)
        line = kvjourney.extents(title)
        # The title's label is one line high and eleven characters wide: the window holds 19 and 25 of them.
        j.wait_for(lambda: kvjourney.extents(first).height >= 19 * line.height and
                   kvjourney.extents(first).width >= 25 * line.width // 11 and inside(first, orders),
                   what=lambda: "the window (%s) 19 lines of %d pixels tall, within the session window (%s)"
                   % (tuple(kvjourney.extents(first)), line.height, tuple(kvjourney.extents(orders))))
        first_box = tuple(kvjourney.extents(first))
        # Its place in its session window: the keys bar beside the windows takes the width its captions need,
        # so the session windows themselves may move from one screen to the next.
        first_at = (first_box[0] - kvjourney.extents(orders).x, first_box[1] - kvjourney.extents(orders).y)

    with j.step("Enter shows the order in the first window's place: its window stands where the first stands, "
                "as large, and its last line's field lies within the session window"):
        j.click(title)
        j.send("Return", "KVTITLEWIN", ENTER_AID)
        confirm_label = j.find("label", CONFIRM, within=orders)
        second = window_of(confirm_label)
        confirm = j.field_of(second, CONFIRM)
        box = kvjourney.extents(second)
        at = kvjourney.extents(orders)
        assert (box.x - at.x, box.y - at.y) == first_at, (tuple(box), tuple(at), first_at)
        assert box.width >= first_box[2] and box.height >= first_box[3] - line.height, (tuple(box), first_box)
        j.wait_for(lambda: inside(confirm, second) and inside(confirm, orders),
                   what=lambda: "the field of line 17 (%s) within its window (%s) and the session window (%s)"
                   % (tuple(kvjourney.extents(confirm)), tuple(kvjourney.extents(second)),
                      tuple(kvjourney.extents(orders))))

    with j.step("Y typed into the field of the window's last line reaches the host with Enter"):
        j.click(confirm)
        j.key("ctrl+a")
        j.type("Y")
        j.wait_text(lambda: confirm, "Y", "the Y typed")
        sent = j.send("Return", "KVORDWIN", ENTER_AID)
        assert j.sent_field(sent, "WCONFIRM") == "Y", j.sent_field(sent, "WCONFIRM")
        j.find("label", "Open orders of the customer", within=orders)

    with j.step("Enter shows the open orders: the list's window shows its 13 records in a grid inside the window"):
        j.click(j.find("label", "Open orders of the customer", within=orders))
        j.send("Return", "KVLISTWIN", ENTER_AID)
        listed = window_of(j.find("label", LIST_TEXT, within=orders))
        grid = j.find("table", within=listed)
        expected = ["Lcust %d" % n for n in range(1, LIST_ROWS + 1)]
        j.wait_for(lambda: customers(grid)[:LIST_ROWS] == expected and not any(customers(grid)[LIST_ROWS:]),
                   what=lambda: "the 13 customers in the grid's rows, no more; it shows %s" % customers(grid))
        j.find("table cell", "Lcust 1", within=grid)
        j.wait_for(lambda: inside(grid, listed) and inside(listed, orders),
                   what=lambda: "the grid (%s) within its window (%s), within the session window (%s)"
                   % (tuple(kvjourney.extents(grid)), tuple(kvjourney.extents(listed)),
                      tuple(kvjourney.extents(orders))))

    with j.step("5 typed into the third record's option reaches the host with Enter, with the list's records"):
        option = j.record_cell(grid, 2, 0)
        j.click(option)
        j.wait_for(lambda: j.current_place(grid) == (2, 0), what="the cursor in the third record's option")
        j.type("5")
        sent = j.send("Return", "KVLISTCTL", ENTER_AID)
        rows = sent_rows(sent, "KVLISTSFL")
        assert rows.get("3", {}).get("LOPT") == "5", rows
        j.find("label", "Orders sent", within=orders)

    with j.step("F3 on the last screen ends the program of windows, and its session window closes"):
        box = kvjourney.extents(orders)
        j.click_at(box.x + box.width - 30, box.y + box.height - 30)
        j.send("F3", "KVSENT", F3_AID)
        j.wait_for(lambda: len(j.sessions()) == count, what="the program's session window to close")

    with j.step("the command prompt opens again holding the last command selected: the command typed replaces it, "
                "and the host gets the new command alone, once"):
        count = len(j.sessions())
        command = command_prompt(j)
        j.wait_for(lambda: j.text(command) == WINDOWS_PROGRAM, what="the last command in the prompt")
        j.wait_for(lambda: j.focused() is not None and kvjourney.extents(j.focused()) == kvjourney.extents(command),
                   what="the cursor in the command")
        mark = j.mark()
        j.type(KEYS_PROGRAM)
        j.key("Return")
        sent = j.wait_request("START", after=mark)
        assert j.head(sent, "CMD") == KEYS_PROGRAM, j.head(sent, "CMD")
        title = j.find("label", WINDOW_TITLE, within=j.main_window)
        j.wait_for(lambda: len(j.sessions()) == count + 1, what="the program's session window")
        started = [j.head(e, "CMD") for e in j.gateway_requests("START", mark)]
        assert started == [KEYS_PROGRAM], started
        j.click(title)
        j.send("F3", "KVASK", F3_AID)
        j.wait_for(lambda: len(j.sessions()) == count, what="the program's session window to close")

    with j.step("a program opening on a window of only its WDWTITLE title and border shows the whole 25 columns "
                "by 19 lines of its WINDOW, within its session window"):
        start_program(j, SCHEMAS_PROGRAM)
        caption = j.find("label", SCHEMAS_TITLE, within=j.main_window)
        j.wait_for(lambda: len(j.sessions()) == count + 1, what="the program's session window")
        schemas = j.sessions()[-1]
        titled = caption.parent
        j.wait_for(lambda: kvjourney.extents(titled).height >= 19 * line.height and
                   kvjourney.extents(titled).width >= 25 * line.width // 11 and inside(titled, schemas),
                   what=lambda: "the window (%s) 19 lines of %d pixels tall, within the session window (%s)"
                   % (tuple(kvjourney.extents(titled)), line.height, tuple(kvjourney.extents(schemas))))
        column = kvjourney.extents(titled).width / 25

    with j.step("Enter in the title window reaches the host from its record, and the schemas show only the "
                "constants their indicators select, each alone in its place"):
        j.click(caption)
        j.send("Return", "KVSCHTITLE", ENTER_AID)
        j.find("label", "Schemas", within=schemas)
        shown = [j.find("label", text, within=schemas) for text in SELECTED]
        for text in NOT_SELECTED:
            j.gone("label", text, within=schemas)

        for label in shown:
            j.wait_for(lambda: alone(j, schemas, label) == [label.name],
                       what=lambda: "%r alone in its place; there: %s" % (label.name, alone(j, schemas, label)))
        # The lines of the chosen constants hold nothing else, not even an empty box where 'Never shown' is.
        lines = lambda: sorted(o.name for o in j.find_all("label", None, schemas)
                               if any(abs(kvjourney.extents(o).y - kvjourney.extents(s).y) < line.height // 2
                                      for s in shown))
        j.wait_for(lambda: lines() == sorted(SELECTED), what=lambda: "the constants' lines show %s" % lines())

    with j.step("the schemas' grid stands its columns in the screen's order: option, title and year"):
        sgrid = j.find("table", within=schemas)
        j.wait_for(lambda: schema_row(sgrid, 1) == ["S", "Stitle 2", "274"],
                   what=lambda: "the second record's option, title and year in that order; it shows %s"
                   % schema_row(sgrid, 1))
        j.wait_for(lambda: schema_columns(sgrid) == sorted(schema_columns(sgrid)),
                   what=lambda: "the grid's columns left to right in their order: %s" % schema_columns(sgrid))

    with j.step("an option typed under 'Opt' and a name typed after the constant shown reach the host with Enter"):
        find = j.field_of(schemas, SELECTED[0])
        j.click(find)
        j.key("ctrl+a")
        j.type("SALES")
        j.wait_text(lambda: find, re.compile(r"^SALES *$"), "the name typed")
        option = j.record_cell(sgrid, 1, 0)
        j.click(option)
        j.wait_for(lambda: j.current_place(sgrid) == (1, 0), what="the cursor in the second record's option")
        j.type("5")
        sent = j.send("Return", "KVSCHCTL", ENTER_AID)
        assert (j.sent_field(sent, "SFIND") or "").rstrip() == "SALES", j.sent_field(sent, "SFIND")
        rows = sent_rows(sent, "KVSCHSFL")
        assert rows.get("2", {}).get("SOPT") == "5", rows

    with j.step("the pick window shows the title its indicator selects, and of its first line's constants only "
                "the one its indicator selects, with nothing in the place of the others"):
        pick = window_of(j.find("label", "Pick a schema", within=schemas))
        j.find("table cell", "Pname 1", within=j.find("table", within=pick))
        j.find("label", "Schema list", within=pick)
        j.gone("label", "Not the title", within=schemas)
        heading = j.find("label", "Pick a schema", within=pick)
        j.wait_for(lambda: alone(j, schemas, heading) == [heading.name],
                   what=lambda: "'Pick a schema' alone in its place; there: %s" % alone(j, schemas, heading))
        j.gone("label", "Never shown", within=schemas)
        # The line holds nothing else: no empty box where 'Never shown' (indicator 87, off) would stand.
        same_line = lambda: sorted(o.name for o in j.find_all("label", None, pick)
                                   if abs(kvjourney.extents(o).y - kvjourney.extents(heading).y) < line.height // 2)
        j.wait_for(lambda: same_line() == ["Pick a schema"], what=lambda: "the first line shows %s" % same_line())

    with j.step("the pick window of 40 columns shows its page of six rows whole where it has room, and keeps its "
                "WINDOW's width"):
        pgrid = j.find("table", within=pick)
        j.wait_for(lambda: rows_shown(pgrid, 6) and inside(pgrid, pick),
                   what=lambda: "the six rows (%s) inside the grid (%s) inside the window (%s)" % (
                       [tuple(kvjourney.extents(pgrid.queryTable().getAccessibleAt(r, 1))) for r in range(6)],
                       tuple(kvjourney.extents(pgrid)), tuple(kvjourney.extents(pick))))
        j.find("table cell", "Pname 6", within=pgrid)
        # The title window's 25 columns measured the screen's character: 40 of them, and no more than 42.
        assert kvjourney.extents(pick).width <= 42 * column, (tuple(kvjourney.extents(pick)), column)

    with j.step("5 typed into the pick window's sixth row reaches the host with Enter, and F3 then ends the program "
                "and closes its session window"):
        option = j.record_cell(pgrid, 5, 0)
        j.click(option)
        j.wait_for(lambda: j.current_place(pgrid) == (5, 0), what="the cursor in the sixth row's option")
        j.type("5")
        sent = j.send("Return", "KVPICKCTL", ENTER_AID)
        rows = sent_rows(sent, "KVPICKSFL")
        assert rows.get("6", {}).get("POPT") == "5", rows
        caption = j.find("label", SCHEMAS_TITLE, within=schemas)
        j.click(caption)
        j.send("F3", "KVSCHTITLE", F3_AID)
        j.wait_for(lambda: len(j.sessions()) == count, what="the program's session window to close")

    with j.step("a list on a 27 x 132 screen fits its session window, with no scroll bar across it, and its grid shows "
                "its seven items whole, to their last column"):
        start_program(j, WIDE_PROGRAM)
        j.find("label", "Wide item list", within=j.main_window)
        j.wait_for(lambda: len(j.sessions()) == count + 1, what="the program's session window")
        wide = j.sessions()[-1]
        wgrid = j.find("table", within=wide)
        j.find("table cell", "Wnote 7", within=wgrid)
        j.wait_for(lambda: rows_shown(wgrid, WIDE_ROWS) and rows_shown(wgrid, WIDE_ROWS, column=5) and
                   inside(wgrid, wide) and not across_bars(j, wide),
                   what=lambda: "the seven rows (%s, last column %s) inside the grid (%s) inside the session window "
                   "(%s); scroll bars across it: %s" % (
                       [tuple(kvjourney.extents(wgrid.queryTable().getAccessibleAt(r, 1))) for r in range(WIDE_ROWS)],
                       tuple(kvjourney.extents(wgrid.queryTable().getAccessibleAt(0, 5))),
                       tuple(kvjourney.extents(wgrid)), tuple(kvjourney.extents(wide)),
                       [tuple(kvjourney.extents(b)) for b in across_bars(j, wide)]))

    with j.step("5 typed into the seventh item's option reaches the host with Enter, and F3 ends the program"):
        option = j.record_cell(wgrid, WIDE_ROWS - 1, 0)
        j.click(option)
        j.wait_for(lambda: j.current_place(wgrid) == (WIDE_ROWS - 1, 0), what="the cursor in the seventh item's option")
        j.type("5")
        sent = j.send("Return", "KVWIDECTL", ENTER_AID)
        rows = sent_rows(sent, "KVWIDESFL")
        assert rows.get(str(WIDE_ROWS), {}).get("WOPT") == "5", rows
        title = j.find("label", "Wide item list", within=wide)
        j.click(title)
        j.send("F3", "KVWIDECTL", F3_AID)
        j.wait_for(lambda: len(j.sessions()) == count, what="the program's session window to close")
