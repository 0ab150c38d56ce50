"""The order, preferences and options screens: from the entry screen F6 shows a new order (a date with its
popup calendar, an amount in its edit word, a notes box, an agent code over its prompts, a shipping date in
the user's own order with its calendar, a priority of "N" or "U"), F7 the customer's preferences (payment
terms as radio rows, categories as check rows, "Stato" as a list of its values) and F2 the print options
(radio buttons, check boxes and buttons in a group). Each goes back to the entry screen with Enter or F12."""

import datetime
import re
import subprocess

import kvjourney

FIRST_SCREEN = "The first screen, the keys, the focus and the fields as a user meets them"
ENTRY_TITLE = "Anagrafica clienti - Selezione"
ORDER_TITLE = "Anagrafica clienti - Ordine"
PREFS_TITLE = "Anagrafica clienti - Preferenze"
OPTS_TITLE = "Anagrafica clienti - Opzioni"
MESSAGE_BOX = "Kestrav400 Message Box"
ENTER_AID, F2_AID, F6_AID, F7_AID, F12_AID = "F1", "32", "36", "37", "3C"
F12_KEY = re.compile(r"^F12 *=")
# The status bar's pane of the focus field's text: the eighth, after the display file's and the format's.
FIELD_PANE = 7


# -- helpers this journey needs beyond the runner's ---------------------------------------------------------

def popups(j):
    """The client's popup windows on the screen (a calendar, a drop-down list), as (x, y, width, height):
    Qt leaves popups out of the accessibility tree, so they are read from the display."""
    out = subprocess.run(["xwininfo", "-root", "-children"], env=j._env, capture_output=True, text=True,
                         timeout=10).stdout
    found = []
    for m in re.finditer(r'^\s*(0x[0-9a-f]+) "kestrav400": \("kestrav400" "kestrav400"\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)',
                         out, re.M):
        state = subprocess.run(["xwininfo", "-id", m.group(1)], env=j._env, capture_output=True, text=True,
                               timeout=10).stdout
        if "IsViewable" in state:
            found.append(tuple(int(m.group(i)) for i in (4, 5, 2, 3)))
    return found


def wait_popup(j, near, what, timeout=kvjourney.WAIT_TIMEOUT):
    """The popup that opens at the control `near` (its top within the control or just below it)."""
    box = kvjourney.extents(near)

    def opened():
        for x, y, w, h in popups(j):
            if abs(x - box.x) <= 8 and box.y - 4 <= y <= box.y + box.height + 8:
                return (x, y, w, h)
        return None
    return j.wait_for(opened, timeout, what)


def character_boxes(field):
    """The (x, width) of each character the field shows, as the accessibility bus gives them."""
    text = field.queryText()
    return [text.getCharacterExtents(i, kvjourney.pyatspi.DESKTOP_COORDS)[0:3:2]
            for i in range(text.characterCount)]


def on_screen(j, session, title):
    return j.find("label", title, within=session)


def calendar_day(today):
    return "%02d/%02d/%04d" % (today.day, today.month, today.year)


def focus_in(j, field, what):
    """Waits for the focus in the field that `field()` finds."""
    return j.wait_for(lambda: j.focused() is not None and kvjourney.extents(j.focused()) == kvjourney.extents(field()),
                      what=what)


def open_order(j, session):
    """F6 on the entry screen: the new order, the cursor in its delivery date, whose finder comes back."""
    j.send("F6", "KVENTRY", F6_AID)
    on_screen(j, session, ORDER_TITLE)
    delivery = lambda: j.field_of(session, "Data consegna . . . :")
    focus_in(j, delivery, "the focus in the delivery date")
    return delivery


with kvjourney.Journey("forms") as j:
    session = j.find("frame", re.compile(r"^KESTRAV400 Session"), within=j.main_window)
    keys_bar = j.find("tool bar", "Function Keys Bar")
    on_screen(j, session, ENTRY_TITLE)
    j.wait_for(lambda: (lambda f: f is not None and f.getRoleName() == "text")(j.focused()),
               what="the focus in the entry screen's first field")

    # -- the new order ---------------------------------------------------------------------------------------
    with j.step("F6 on the entry screen shows the new order, the cursor in the delivery date"):
        delivery = open_order(j, session)

    with j.step("the status bar shows the empty delivery date in focus as empty, not as the host's 00.00.0000"):
        status = j.find("status bar", within=j.main_window)
        # The bar has taken the order's screen: its format pane names it.
        j.wait_for(lambda: j.find_all("label", re.compile(r"^KVORDER\s*$"), status),
                   what="the order's format KVORDER in the status bar")
        field_pane = lambda: j.text(status.getChildAtIndex(FIELD_PANE)).strip()
        # An empty pane is also what a bar not yet told of the date shows: the pane first shows the priority's
        # N, and its change when the date takes the focus again is the date's text.
        j.click(j.field_of(session, "Priorità (N/U) . . :"))
        j.wait_for(lambda: field_pane() == "N", what="the priority's N in the field pane")
        j.click(delivery())
        focus_in(j, delivery, "the focus back in the delivery date")
        j.wait_for(lambda: field_pane() != "N", what="the field pane to leave the priority")
        assert field_pane() == "", "the empty delivery date shows as %r" % field_pane()

    with j.step("the order's input fields are named by their labels"):
        for name in ("Data consegna", "Importo", "Note", "Codice agente", "Data spedizione", "Priorità (N/U)"):
            j.find("text", name, within=session)

    with j.step("each of the order's fields is wide enough for its whole text, beside its frame, and the window "
                "shows the screen's 80 columns"):
        for name, shown in (("Importo . . . . . . :", "000,000"), ("Priorità (N/U) . . :", "N"),
                            ("Data spedizione . :", "03/15/2027")):
            field = j.field_of(session, name)
            j.wait_text(lambda: j.field_of(session, name), shown, "the value of %r" % name)
            boxes = character_boxes(field)
            text_width = boxes[-1][0] + boxes[-1][1] - boxes[0][0]
            # A frame of at least 2 pixels on each side besides the characters themselves.
            assert kvjourney.extents(field).width >= text_width + 4, (name, kvjourney.extents(field).width, boxes)
        # The date's ten characters give the screen's character width.
        cell = text_width / 10
        assert cell >= 6, "characters %.1f pixels wide" % cell
        assert kvjourney.extents(session).width >= 80 * cell, (kvjourney.extents(session).width, cell)

    with j.step("the order's keys bar shows F12"):
        j.find("push button", F12_KEY, within=keys_bar)

    with j.step("Alt+D on the delivery date drops its calendar"):
        j.key("alt+d")
        wait_popup(j, delivery(), "the calendar at the delivery date")

    with j.step("Right and Enter in the calendar take the next day into the delivery date"):
        before = datetime.date.today()
        j.key("Right", "Return")
        j.wait_for(lambda: not popups(j), what="the calendar to close")
        days = {calendar_day(d + datetime.timedelta(days=1)) for d in (before, datetime.date.today())}
        j.wait_text(delivery, re.compile("^(%s)$" % "|".join(map(re.escape, days))), "the chosen day in the date")
        chosen_day = j.text(delivery())

    with j.step("Tab goes on to the amount, typed into its edit word"):
        amount = lambda: j.field_of(session, "Importo . . . . . . :")
        j.key("Tab")
        focus_in(j, amount, "the focus in the amount")
        assert j.text(amount()) == "000,000", j.text(amount())
        j.type("012500")
        j.wait_text(amount, "012,500", "the amount in its edit word")

    with j.step("Tab goes on to the notes box, which takes a sentence"):
        notes = lambda: j.field_of(session, "Note . . . . . . . :")
        j.key("Tab")
        j.type("Consegna al mattino")
        j.wait_text(notes, re.compile(r"^(?i:Consegna al mattino)$"), "the sentence in the notes box")

    with j.step("the agent code is typed over its prompts"):
        agent = lambda: j.field_of(session, "Codice agente . . . :")
        assert j.text(agent()) == "", j.text(agent())
        # A click in the middle of the empty field: the code still goes from its first position.
        j.click(agent())
        j.type("AB1")
        j.wait_text(agent, "AB1", "the agent code")

    with j.step("a character past the agent code's last position is refused with a tip under the field"):
        j.type("CD")
        j.wait_text(agent, "AB1CD", "the agent code filled")
        field_box = kvjourney.extents(agent())
        tip = lambda: any(abs(x - field_box.x) <= 24 and field_box.y < y <= field_box.y + field_box.height + 40
                          for x, y, w, h in popups(j))
        j.type("E")
        j.wait_for(tip, what="a tip under the agent code")
        assert j.text(agent()) == "AB1CD", j.text(agent())
        # The next key takes the tip away.
        j.key("Home")
        j.wait_for(lambda: not tip(), what="the tip to go")

    with j.step("the shipping date shows in the user's own order"):
        shipping = lambda: j.field_of(session, "Data spedizione . :")
        # The host's 270315 (year, month, day) in the desktop's month/day/year.
        j.wait_text(shipping, "03/15/2027", "the shipping date")

    with j.step("the status bar shows the text of the field in focus: the priority's N"):
        j.click(j.field_of(session, "Priorità (N/U) . . :"))
        status = j.find("status bar", within=j.main_window)
        j.wait_for(lambda: j.find_all("label", re.compile(r"^N\s*$"), status),
                   what="the priority's N in the status bar")

    with j.step("Alt+D on the shipping date opens its calendar there; Right and Enter take the next day"):
        j.click(shipping())
        focus_in(j, shipping, "the focus in the shipping date")
        j.key("alt+d")
        wait_popup(j, shipping(), "the calendar at the shipping date")
        j.key("Right", "Return")
        j.wait_for(lambda: not popups(j), what="the calendar to close")
        j.wait_text(shipping, "03/16/2027", "the next day in the shipping date")

    with j.step("the shipping date refuses X while it is typed"):
        j.click(shipping())
        j.key("ctrl+a")
        j.type("X03/16/2027")
        j.wait_text(shipping, "03/16/2027", "the date typed after the X")

    with j.step("the priority refuses X while it is typed"):
        priority = lambda: j.field_of(session, "Priorità (N/U) . . :")
        j.click(priority())
        j.key("End", "BackSpace")
        j.wait_text(priority, "", "the priority emptied")
        # N typed after X is handled after it: once N shows, X was refused and left the one place free.
        j.type("X")
        j.type("N")
        j.wait_text(priority, "N", "N alone in the priority, X refused")

    with j.step("the priority takes U"):
        j.click(priority())
        j.key("End", "BackSpace")
        j.type("U")
        j.wait_text(priority, "U", "U in the priority")

    with j.step("Enter sends the order to the host and the entry screen comes back"):
        sent = j.send("Return", "KVORDER", ENTER_AID)
        day, month, year = chosen_day.split("/")
        wanted = {"DELDT": "%s.%s.%s" % (day, month, year), "CODE": "AB1CD", "SHIPDT": "270316", "PRIO": "U"}
        got = {name: j.sent_field(sent, name) for name in wanted}
        assert got == wanted, got
        assert re.sub(r"\D", "", j.sent_field(sent, "AMOUNT") or "").lstrip("0") == "12500", j.sent_field(sent, "AMOUNT")
        assert (j.sent_field(sent, "NOTES") or "").upper() == "CONSEGNA AL MATTINO", j.sent_field(sent, "NOTES")
        on_screen(j, session, ENTRY_TITLE)
        j.gone("label", ORDER_TITLE, within=session)

    with j.step("once the calendar of the delivery date's menu is closed with Esc, F12 reaches the host"):
        delivery = open_order(j, session)
        menu = kvjourney.Popups(j, always=False).menu_of(delivery())
        j.click(j.find("menu item", re.compile(r"^Calendario"), within=menu))
        wait_popup(j, delivery(), "the calendar at the delivery date")
        j.key("Escape")
        j.wait_for(lambda: not popups(j), what="the calendar to close")
        j.send("F12", "KVORDER", F12_AID)
        on_screen(j, session, ENTRY_TITLE)

    with j.step("once a field's properties are closed, F12 reaches the host"):
        j.send("F6", "KVENTRY", F6_AID)
        on_screen(j, session, ORDER_TITLE)
        agent = j.field_of(session, "Codice agente . . . :")
        j.click(agent)
        menu = kvjourney.Popups(j, always=False).menu_of(agent)
        j.click(j.find("menu item", "Proprietà", within=menu))
        properties = j.find("dialog", "Proprietà")
        j.click(j.find("push button", "Ok", within=properties))
        j.gone("dialog", "Proprietà")
        j.send("F12", "KVORDER", F12_AID)
        on_screen(j, session, ENTRY_TITLE)

    with j.step("F12 on the new order goes back to the entry screen"):
        j.send("F6", "KVENTRY", F6_AID)
        on_screen(j, session, ORDER_TITLE)
        j.send("F12", "KVORDER", F12_AID)
        on_screen(j, session, ENTRY_TITLE)

    with j.step("Enter on a half-typed delivery date brings a box that names the field by its label"):
        delivery = open_order(j, session)
        j.type("1")
        j.wait_text(delivery, re.compile(r"^1"), "the 1 typed into the delivery date")
        j.key("Return")
        box = j.find("dialog", MESSAGE_BOX)
        j.find("label", "Il valore del campo Data consegna non è una data consentita.", within=box)
        j.click(j.find("push button", "Ok", within=box))
        j.gone("dialog", MESSAGE_BOX)

    with j.step("a half-typed delivery date does not hold F12 back: F12 reaches the host, no box, the date "
                "keeps its value"):
        focus_in(j, delivery, "the focus back in the delivery date")
        j.type("1")
        j.wait_text(delivery, re.compile(r"^1"), "the 1 typed into the delivery date")
        sent = j.send("F12", "KVORDER", F12_AID)
        on_screen(j, session, ENTRY_TITLE)
        # What is no date is not sent: the field keeps the value the host gave it.
        assert j.sent_field(sent, "DELDT") in (None, "00.00.0000"), j.sent_field(sent, "DELDT")
        said = [j.text(label) for role in ("alert", "dialog") for box in j.find_all(role)
                for label in j.find_all("label", None, box)]
        assert not said, "F12 brought the box %r" % said

    # -- the preferences -------------------------------------------------------------------------------------
    with j.step("F7 shows the customer's preferences: payment terms, categories and Stato"):
        j.send("F7", "KVENTRY", F7_AID)
        on_screen(j, session, PREFS_TITLE)
        terms = lambda: j.field_of(session, "Pagamento . . . . . :")
        cats = lambda: j.field_of(session, "Categorie . . . . . :")
        state = lambda: j.field_of(session, "Stato . . . . . . . :")
        j.wait_text(terms, "30G - 30 giorni data fattura", "the payment terms")
        j.wait_text(cats, "Abbigliamento;Profumeria;", "the categories")
        j.wait_text(state, "ATTIVO", "the state")
        focus_in(j, terms, "the focus in the payment terms")

    with j.step("the preferences' keys bar shows F12"):
        j.find("push button", F12_KEY, within=keys_bar)

    with j.step("Down and Up step through the payment terms"):
        j.key("Down")
        j.wait_text(terms, "60G - 60 giorni fine mese", "the second term after Down")
        j.key("Down")
        j.wait_text(terms, "RIM - Rimessa diretta", "the third term after Down")
        j.key("Up")
        j.wait_text(terms, "60G - 60 giorni fine mese", "the second term after Up")

    with j.step("a click beside the arrow steps to the next payment term"):
        box = kvjourney.extents(terms())
        j.click_at(box.x + 20, box.y + box.height // 2)
        j.wait_text(terms, "RIM - Rimessa diretta", "the next term after the click")
        assert not popups(j), popups(j)

    with j.step("a click on the arrow drops the terms as radio rows; a click on a row picks it"):
        box = kvjourney.extents(terms())
        j.click_at(box.x + box.width - 5, box.y + box.height // 2)
        x, y, w, h = wait_popup(j, terms(), "the payment terms' list")
        assert y >= box.y + box.height - 2, "the list at %d, the box ends at %d" % (y, box.y + box.height)
        # Three rows, one a term: the second is "60G".
        j.click_at(x + w // 3, y + h * 3 // 6)
        j.wait_for(lambda: not popups(j), what="the list to close after the pick")
        j.wait_text(terms, "60G - 60 giorni fine mese", "the picked term")

    with j.step("the categories drop as check rows that stay open for several checks"):
        box = kvjourney.extents(cats())
        j.click_at(box.x + box.width - 5, box.y + box.height // 2)
        x, y, w, h = wait_popup(j, cats(), "the categories' list")
        # Four rows: "Calzature" and "Accessori" are the second and the third.
        for row in (1, 2):
            j.click_at(x + w // 3, y + h * (2 * row + 1) // 8)
            assert popups(j), "the list closed after one check"
        j.key("Escape")
        j.wait_for(lambda: not popups(j), what="the list to close on Escape")
        j.wait_text(cats, "Abbigliamento;Calzature;Accessori;Profumeria;", "the four categories")

    with j.step("a right click in the categories' list unchecks them all, another checks them all"):
        for shown in ("", "Abbigliamento;Calzature;Accessori;Profumeria;"):
            box = kvjourney.extents(cats())
            j.click_at(box.x + box.width - 5, box.y + box.height // 2)
            x, y, w, h = wait_popup(j, cats(), "the categories' list")
            j.click_at(x + w // 3, y + h // 2, button=3)
            j.key("Escape")
            j.wait_for(lambda: not popups(j), what="the list to close on Escape")
            j.wait_text(cats, shown, "the categories after the right click")

    with j.step("Stato shows its values as a list in its place when it takes the focus"):
        j.key("Tab")
        stato = j.wait_for(lambda: (lambda f: f if f is not None and f.getRoleName() == "combo box" else None)(
            j.focused()), what="a list box with the focus")
        assert stato.name == "ATTIVO", stato.name
        # The values are the items of the box's list (shown when it drops).
        values = stato.getChildAtIndex(0)
        items = [values.getChildAtIndex(i).name for i in range(values.childCount)]
        assert items == ["ATTIVO", "SOSPESO", "CESSATO"], items
        label_box = kvjourney.extents(j.find("label", "Stato . . . . . . . :", within=session))
        box = kvjourney.extents(stato)
        assert box.y <= label_box.y + label_box.height // 2 <= box.y + box.height, "the list is not on Stato's row"
        j.key("Down")
        j.wait_for(lambda: j.focused() is not None and j.focused().name == "SOSPESO", what="SOSPESO chosen")

    with j.step("Enter sends the preferences and the entry screen comes back"):
        sent = j.send("Return", "KVPREFS", ENTER_AID)
        got = {name: j.sent_field(sent, name) for name in ("TERMS", "CATS", "STATO")}
        assert got == {"TERMS": "60G", "CATS": "SISISISI", "STATO": "SOSPESO"}, got
        on_screen(j, session, ENTRY_TITLE)

    with j.step("F12 on the preferences goes back to the entry screen"):
        j.send("F7", "KVENTRY", F7_AID)
        on_screen(j, session, PREFS_TITLE)
        j.send("F12", "KVPREFS", F12_AID)
        on_screen(j, session, ENTRY_TITLE)

    # -- the print options -----------------------------------------------------------------------------------
    with j.step("F2 shows the options: radio buttons, check boxes and buttons in a group"):
        j.send("F2", "KVENTRY", F2_AID)
        on_screen(j, session, OPTS_TITLE)
        group = j.find("panel", "Opzioni di stampa", within=session)
        g = kvjourney.extents(group)
        for role, name in (("radio button", "Verticale"), ("radio button", "Orizzontale"), ("check box", "Email"),
                           ("check box", "Fax"), ("check box", "Posta"), ("check box", "Invia copia")):
            e = kvjourney.extents(j.find(role, name, within=session))
            assert g.x <= e.x and e.x + e.width <= g.x + g.width and g.y <= e.y and e.y + e.height <= g.y + g.height, \
                "%s %r lies outside the group" % (role, name)
        for name in ("Stampa", "Conferma", "Annulla"):
            j.find("push button", name, within=session)
        button = lambda role, name: j.find(role, name, within=session)
        assert "checked" in j.states(button("radio button", "Verticale"))
        assert "checked" not in j.states(button("radio button", "Orizzontale"))
        assert "enabled" not in j.states(button("check box", "Posta")), "Posta is not greyed"

    with j.step("clicks pick Orizzontale and check Email and Invia copia; the greyed Posta stays unchecked"):
        for role, name in (("radio button", "Orizzontale"), ("check box", "Email"), ("check box", "Posta"),
                           ("check box", "Invia copia")):
            j.click(button(role, name))
        for role, name in (("radio button", "Orizzontale"), ("check box", "Email"), ("check box", "Invia copia")):
            j.wait_for(lambda: "checked" in j.states(button(role, name)), what="%s checked" % name)
        assert "checked" not in j.states(button("radio button", "Verticale"))
        assert "checked" not in j.states(button("check box", "Posta"))

    with j.step("Conferma sends the choices and the entry screen comes back"):
        mark = j.mark()
        j.click(button("push button", "Conferma"))
        sent = j.wait_request("PROCEED", after=mark, where=lambda e: j.head(e, "MSTFMTN") == "KVOPTS")
        assert j.head(sent, "DSPAID") == ENTER_AID, j.head(sent, "DSPAID")
        got = {name: j.sent_field(sent, name) for name in ("FORMATO", "INVIO", "INVCTL1", "INVCTL2", "SCELTA", "COPIA")}
        assert got == {"FORMATO": "2", "INVIO": "1", "INVCTL1": "1", "INVCTL2": "0", "SCELTA": "1", "COPIA": "Y"}, got
        on_screen(j, session, ENTRY_TITLE)

    with j.step("Annulla on the options sends F12 and the entry screen comes back"):
        j.send("F2", "KVENTRY", F2_AID)
        on_screen(j, session, OPTS_TITLE)
        mark = j.mark()
        j.click(j.find("push button", "Annulla", within=session))
        sent = j.wait_request("PROCEED", after=mark, where=lambda e: j.head(e, "MSTFMTN") == "KVOPTS")
        assert (j.head(sent, "DSPAID"), j.sent_field(sent, "SCELTA")) == (F12_AID, "2"), \
            (j.head(sent, "DSPAID"), j.sent_field(sent, "SCELTA"))
        on_screen(j, session, ENTRY_TITLE)

    with j.step("F12 on the options goes back to the entry screen"):
        j.send("F2", "KVENTRY", F2_AID)
        on_screen(j, session, OPTS_TITLE)
        j.send("F12", "KVOPTS", F12_AID)
        on_screen(j, session, ENTRY_TITLE)
