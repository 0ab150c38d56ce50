"""Fields of a DDS display file whose attributes guard what is typed (scenario ddsattrs, DDS member SECRET): the
reserved sign-on's user and password are non-display fields (DSPATR(ND)) that show nothing of what is typed,
on the form, in the status bar or in the field's properties, while Enter still sends it; the copies are
checked against RANGE(1 200): a refused number stays in the field with the cursor, and Enter checks it again
instead of sending anything."""

import re

import kvjourney

TITLE, DONE_TITLE = "Accesso riservato", "Accesso confermato"
ENTER_AID = "F1"
SCREEN = "KVACCESSO"
INPUT_ROLES = ("text", "password text")


def box_text(j, alert):
    return " ".join(n for n in j.names("label", alert) if n)


def answer_box(j, wanted):
    """Waits for the client's box saying `wanted`, clicks its OK and waits for it to go."""
    box = j.wait_for(lambda: next((a for a in j.alerts() if wanted in box_text(j, a)), None),
                     what="a box saying %r (boxes: %s)" % (wanted, [box_text(j, a) for a in j.alerts()]))
    j.click(j.find("push button", "OK", within=box))
    j.wait_for(lambda: not j.alerts(), what="the box to close")


with kvjourney.Journey("ddsattrs", scenario="ddsattrs") as j:
    session = j.find("frame", re.compile(r"^KESTRAV400 Session"), within=j.main_window)
    status = j.find("status bar", within=j.main_window)
    popups = kvjourney.Popups(j, always=False)
    j.find("label", TITLE, within=session)
    user = lambda: j.field_of(session, "Utente", roles=INPUT_ROLES)
    password = lambda: j.field_of(session, "Password", roles=INPUT_ROLES)
    copies = lambda: j.field_of(session, "Copie", roles=INPUT_ROLES)

    def in_field(find, what):
        j.wait_for(lambda: j.focused() is not None and kvjourney.extents(j.focused()) == kvjourney.extents(find()),
                   what="the cursor in %s" % what)

    with j.step("500 typed into the copies (1 to 200) is refused: the box, then 500 stays with the cursor in it"):
        j.click(copies())
        in_field(copies, "the copies")
        j.key("ctrl+a")
        j.type("500")
        answer_box(j, "Copie")
        in_field(copies, "the copies")
        j.wait_text(copies, lambda t: (t or "").strip() == "500", "500 kept in the copies")

    with j.step("Enter with the refused 500 checks it again: the box comes back and nothing reaches the host"):
        mark = j.mark()
        j.key("Return")
        answer_box(j, "Copie")
        in_field(copies, "the copies")
        j.wait_text(copies, lambda t: (t or "").strip() == "500", "500 still in the copies")
        assert not j.gateway_requests("PROCEED", after=mark), "the refused copies reached the host"

    with j.step("the user and the password typed into their non-display fields show nothing of what was typed"):
        j.click(copies())
        j.key("ctrl+a")
        j.type("20")
        j.click(user())
        j.key("ctrl+a")
        j.type("rossi")
        j.click(password())
        in_field(password, "the password")
        j.key("ctrl+a")
        j.type("segreto1")
        # The caret after the eighth character: the typing reached the field.
        j.wait_for(lambda: password().queryText().caretOffset == 8, what="eight characters typed in the password")
        for find, typed in ((user, "ROSSI"), (password, "SEGRETO")):
            field = find()
            for seen in (j.text(field), field.name or ""):
                assert typed not in (seen or "").upper(), "%r shows in the field: %r" % (typed, seen)
        everywhere = " ".join(n or "" for n in j.names(None, session) + j.names(None, status)).upper()
        for typed in ("ROSSI", "SEGRETO"):
            assert typed not in everywhere, "%r shows on the screen: %s" % (typed, everywhere)

    with j.step("Proprietà on the password shows nothing of it as the current value on the tab Modello"):
        j.click(j.find("menu item", "Proprietà", within=popups.menu_of(password())))
        dialog = j.find("dialog", "Proprietà")
        j.click(j.find("page tab", "Modello", within=dialog))
        current = j.find("text", "Valore Corrente", within=dialog)
        shown = j.text(current) or ""
        assert "SEGRETO" not in shown.upper() and "PASS" not in shown.upper(), "the password shows as %r" % shown
        j.click(j.find("push button", "Ok", within=dialog))
        j.gone("dialog", "Proprietà")

    with j.step("Enter sends the user, the password and the copies typed, and the confirmation comes"):
        sent = j.send("Return", SCREEN, ENTER_AID)
        got = {name: (j.sent_field(sent, name) or "").strip() for name in ("USER", "PASS", "COPIE")}
        assert got["USER"].upper() == "ROSSI" and got["PASS"].upper() == "SEGRETO1", got
        assert got["COPIE"].lstrip("0") == "20", got
        j.find("label", DONE_TITLE, within=session)
