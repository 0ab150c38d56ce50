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
        command = command_prompt(j)
        j.click(command)
        j.key("ctrl+a")
        j.type(WINDOWS_PROGRAM)
        j.wait_for(lambda: j.text(command) == WINDOWS_PROGRAM, what="the command in the prompt")
        mark = j.mark()
        j.key("Return")
        j.wait_request("START", after=mark, where=lambda e: j.head(e, "CMD") == WINDOWS_PROGRAM)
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
