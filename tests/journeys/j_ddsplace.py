"""Fields placed as a host places them (scenario ddsplace, DDS member PLACES, written in Latin-1): a field
with a blank line and a "+n" position shows on the line of the constant before it, just after it; the
title of the display size served shows and the other size's does not; the Latin-1 texts show as written; a
note continued over two lines (CNTFLD) takes them; the footer the member has before the item list (OVERLAY:
its options and its legend of keys) shows on the item list's screen, whose keys reach the host from the
list's control record; the program's message subfile, written with the list, takes none of its lines."""

import re

import kvjourney

TITLE, WIDE_TITLE = "Documento di trasporto", "Documento di trasporto (132)"
LIST_TITLE, FOOTER = "Articoli del documento", "Opzioni: 5=Visualizza"
DESIGN, CITY, QUANTITY, DATE = "Designação . . :", "Città  . . . . :", "Quantità . . . :", "Data . . . . . :"
NOTE = "Nota:"
ENTER_AID, F3_AID, F12_AID = "F1", "33", "3C"


def middle(acc):
    box = kvjourney.extents(acc)
    return box.y + box.height // 2


def left_to_right(*objects):
    """Whether the objects are on one line of the screen, each starting after the one before it ends."""
    boxes = [kvjourney.extents(o) for o in objects]
    line = middle(objects[0])
    return all(b.width > 0 and b.y <= line <= b.y + b.height for b in boxes) and \
        all(a.x + a.width <= b.x + 2 for a, b in zip(boxes, boxes[1:]))


def item_cells(j, session):
    return [c.name for c in j.find_all("table cell", None, j.find("table", within=session))
            if (c.name or "").startswith("Articolo")]


with kvjourney.Journey("ddsplace", scenario="ddsplace") as j:
    session = j.find("frame", re.compile(r"^KESTRAV400 Session"), within=j.main_window)
    keys_bar = j.find("tool bar", "Function Keys Bar")

    with j.step("the delivery note's texts, written in Latin-1, show as written"):
        for text in (DESIGN, CITY, QUANTITY):
            j.find("label", text, within=session)

    with j.step("the title of the screen's size shows, the wide screen's title does not"):
        first_line = middle(j.find("label", TITLE, within=session))
        assert not j.find_all("label", WIDE_TITLE, session), "the 27 x 132 title shows on a 24 x 80 screen"

    with j.step("the delivery note's legend 'Invio=Articoli  F3=Fine' offers F3 on the keys bar, its Enter text stays"):
        kvjourney.offers_keys(j, keys_bar, "F3=Fine")
        j.find("label", "Invio=Articoli", within=session)

    with j.step("fields with a blank line and '+n' show on their constant's line, each just after the one before"):
        for text in (DESIGN, CITY, QUANTITY):
            label = j.find("label", text, within=session)
            j.wait_for(lambda: left_to_right(label, j.field_of(session, text, roles=("text", "label"))),
                       what="the field right after %r on its line" % text)
        date_label = j.find("label", DATE, within=session)
        time_label = j.find("label", "Ora:", within=session)
        date = j.field_of(session, DATE)
        j.wait_for(lambda: left_to_right(date_label, date, time_label), what="the date and 'Ora:' on the date's line")
        j.wait_text(lambda: j.field_of(session, "Ora:", roles=("text", "label")), "12:30:00", "the time after 'Ora:'")
        # Each in the column its "+n" gives: n columns after the end of the one before (the labels end in
        # column 17, the date in 28, "Ora:" in 35). The screen's columns are measured on two constants:
        # the labels in column 2 and the title in column 28.
        first = kvjourney.extents(j.find("label", DESIGN, within=session)).x
        pitch = (kvjourney.extents(j.find("label", TITLE, within=session)).x - first) / 26

        def column(acc):
            return 2 + round((kvjourney.extents(acc).x + 3 - first) / pitch)
        placed = {text: column(j.field_of(session, text, roles=("text", "label"))) for text in (DESIGN, CITY, QUANTITY, DATE)}
        placed["Ora:"] = column(time_label)
        placed["the time"] = column(j.field_of(session, "Ora:", roles=("text", "label")))
        wanted = {DESIGN: 19, CITY: 19, QUANTITY: 19, DATE: 19, "Ora:": 32, "the time": 37}
        assert placed == wanted, placed

    with j.step("the note of 120 characters shows as two lines of 60 right of its label"):
        note, design = j.field_of(session, NOTE), j.field_of(session, DESIGN)

        def shape():
            """The note's width and height to the 20-character description's, one line high."""
            n, d = kvjourney.extents(note), kvjourney.extents(design)
            return n.width / max(1, d.width), n.height / max(1, d.height)
        j.wait_for(lambda: 2.7 <= shape()[0] <= 3.3 and 1.7 <= shape()[1] <= 2.6,
                   what=lambda: "the note three times as wide as the description and two lines high, not %.1f x %.1f"
                   % shape())

    with j.step("a description typed after its Latin-1 label reaches the host with Enter and the item list comes"):
        j.click(j.field_of(session, DESIGN))
        j.key("ctrl+a")
        j.type("Consegna rapida")
        sent = j.send("Return", "KVDOCUM", ENTER_AID)
        # Without CHECK(LC) the field takes capitals, as on the host's terminal.
        assert j.sent_field(sent, "DESIGN") == "CONSEGNA RAPIDA", j.sent_field(sent, "DESIGN")
        j.find("label", LIST_TITLE, within=session)

    with j.step("the footer the program writes before the item list shows under it"):
        footer = j.find("label", FOOTER, within=session)
        assert middle(footer) > middle(j.find("table", within=session)), "the footer is not under the list"

    with j.step("the item list's title stands on the first line, as the delivery note's, no grid of messages over it"):
        j.wait_for(lambda: abs(middle(j.find("label", LIST_TITLE, within=session)) - first_line) <= 2,
                   what="the item list's title on the delivery note's title's line")
        grids = j.find_all("table", None, session)
        assert len(grids) == 1, "%d grids on the item list's screen" % len(grids)

    with j.step("the item list shows its page for the screen's size, eight items"):
        j.wait_for(lambda: "Articolo 8" in item_cells(j, session), what="the eighth item")
        assert "Articolo 9" not in item_cells(j, session), item_cells(j, session)

    with j.step("the item list offers F3 and F12 on the keys bar"):
        kvjourney.offers_keys(j, keys_bar, "F3=Fine", "F12=Indietro")

    with j.step("F12 on the item list reaches the host from the list and the delivery note comes back as typed"):
        j.click(footer)
        j.send("F12", "KVELENCO", F12_AID)
        j.wait_text(lambda: j.field_of(session, DESIGN), re.compile(r"^CONSEGNA RAPIDA *$"), "the description kept")

    with j.step("F3 on the delivery note reaches the host, which ends the program"):
        j.click(j.find("label", TITLE, within=session))
        j.send("F3", "KVDOCUM", F3_AID)
