"""Function keys on screens of a DDS display file (scenario ddskeys) that have no input field outside a
subfile grid: the account summary shows output fields only, the item list takes input only in its grid's
option cells. The keys their legends offer are on the keys bar, and pressed on the screen, or in the
grid, they reach the host, also a key whose own text is its legend ("F3=Exit"), as in many display files.
The summary's SYSNAME and USER constants show the system name and the user the host's answer names. The
item list's page holds 24 items, two a line on the host's screen (SFLLIN), all in the grid at once."""

import re

import kvjourney

SUMMARY_TITLE = "Account summary"
LIST_TITLE = "Items"
F3_AID, F5_AID, F12_AID = "33", "35", "3C"


def key_button(j, keys_bar, n, text):
    """The keys bar's button of key n with that text ("F3  =Exit", "F12=Back")."""
    return j.find("push button", re.compile(r"^F%d *=%s$" % (n, re.escape(text))), within=keys_bar)


def click_beside_fields(j, session):
    """A click on the session window where it shows no field: its bottom right corner."""
    box = kvjourney.extents(session)
    j.click_at(box.x + box.width - 30, box.y + box.height - 30)


def grid_cells(j, session):
    """The item list's cells that show a value."""
    return [c for c in j.find_all("table cell", None, j.find("table", within=session)) if (c.name or "").strip()]


with kvjourney.Journey("ddskeys", scenario="ddskeys") as j:
    session = j.find("frame", re.compile(r"^KESTRAV400 Session"), within=j.main_window)
    keys_bar = j.find("tool bar", "Function Keys Bar")
    j.find("label", SUMMARY_TITLE, within=session)

    with j.step("the account summary's top line shows the host's system name and the user signed on"):
        j.find("label", "KVTEST", within=session)
        j.find("label", "DEMO", within=session)

    with j.step("the account summary, output fields only, offers F3 and F5 on the keys bar"):
        key_button(j, keys_bar, 3, "Exit")
        key_button(j, keys_bar, 5, "Refresh")

    def window_and_form_x():
        """Where the session window and its form start across the screen."""
        return kvjourney.extents(session).x, kvjourney.extents(j.find("form", within=session)).x

    # Where the summary lies with its keys on the bar, to compare the item list with.
    summary_place = window_and_form_x()

    with j.step("F5 on the account summary, its key text 'F5=Refresh', reaches the host and the item list comes"):
        click_beside_fields(j, session)
        j.send("F5", "KVINFO", F5_AID)
        j.find("label", LIST_TITLE, within=session)
        j.wait_for(lambda: grid_cells(j, session), what="the items in the grid")

    with j.step("the item list's page holds its 24 items, two a line on the host's screen, without a roll"):
        def descriptions():
            table = j.find("table", within=session).queryTable()
            shown = [(table.getAccessibleAt(r, 2).name or "").strip() for r in range(min(table.nRows, 200))]
            return [d for d in shown if d]
        expected = ["Itemdesc %d" % n for n in range(1, 25)]
        j.wait_for(lambda: descriptions() == expected, what=lambda: "the 24 items in the grid, not %s" % descriptions())
        rolls = j.gateway_requests("ROLLNEXT", 0)
        assert not rolls, "%d pages asked for" % len(rolls)

    with j.step("the item list offers F3 and F12 on the keys bar"):
        key_button(j, keys_bar, 3, "Exit")
        key_button(j, keys_bar, 12, "Back")

    with j.step("the item list's window and form start where the summary's did, beside the keys bar, its captions "
                "whole"):
        # The bar has the list's keys and no longer the summary's, and its captions are drawn.
        j.gone("push button", re.compile(r"^F5 *="), within=keys_bar)
        cut = kvjourney.cut_captions(j, "Function Keys Bar")
        assert not cut, cut
        j.wait_for(lambda: window_and_form_x() == summary_place,
                   what=lambda: "the window and the form at x %s as on the summary (now at %s)" % (
                       summary_place, window_and_form_x()))

    with j.step("F12 with the focus in the item grid reaches the host and the summary comes back"):
        j.click(grid_cells(j, session)[0])
        j.wait_for(lambda: (lambda f: f is not None and f.getRoleName() in ("table", "table cell", "text"))(j.focused()),
                   what="the focus in the grid")
        j.send("F12", "KVITEMCTL", F12_AID)
        j.find("label", SUMMARY_TITLE, within=session)

    with j.step("F3 on the account summary, its key text 'F3=Exit', reaches the host, which ends the program"):
        click_beside_fields(j, session)
        j.send("F3", "KVINFO", F3_AID)
