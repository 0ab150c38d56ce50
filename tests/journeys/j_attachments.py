"""Attachments, the print box and the scanner: F5 on the entry screen opens the customer's offer in the
attachments dialog, Shift+F8 a new attachment whose document class is one the host lists; there "Stampe"
lists the demo user's spooled files and "Acquisisci" the SANE scanners; the tool bar's print box starts the
host's print-box program."""

import re

import kvjourney

POPUPS = "Popups, links, sessions and dialogs as a user meets them"
OFFER = "/kvatt/doc/Offerta dell'ordine 35.pdf"
PRINT_BOX = "CALL PGM(KVGPRTR) PARM('*LOCAL' 'DEMO' 'A1B2C3D4E5F6G7H8I9prtr.xml')"
TOOL_BAR_PRINT_BOX = "CALL KVPRTR PARM('*LOCAL' 'DEMO'"


def texts(j, within):
    return [j.text(t) for t in j.find_all("text", None, within)]


def leave(j, dialog):
    """Esci / Archivia, then "Abbandona modifiche": the dialog closes, the entry screen is back."""
    j.click(j.find("push button", "Esci / Archivia", within=dialog))
    question = j.find("dialog", "KESTRAV400 - GESTIONE ALLEGATI")
    j.click(j.find("radio button", "Abbandona modifiche", within=question))
    j.click(j.find("push button", "Ok", within=question))
    j.gone("dialog", re.compile(r"Gestione Allegati", re.I))


def back_from(j, dialog):
    """Leaves the dialog: its answer goes to the host, whose entry screen comes back in its place (the entry
    screen shown under the dialog all along proves nothing of itself)."""
    mark = j.mark()
    leave(j, dialog)
    answer = j.wait_request("PROCEED", after=mark, where=lambda e: j.head(e, "DSPFNAME") == "RLKM02FM")
    assert answer["answer"] == "entry.xml", answer["answer"]
    status = j.find("status bar", within=j.main_window)
    j.find("label", re.compile(r"^KVENTRY\s*$"), within=status)
    j.find("text", re.compile(r"^(Codice cliente|CUSTNO)$"), within=j.main_window)


with kvjourney.Journey("attachments") as j:
    session = j.find("frame", re.compile(r"^KESTRAV400 Session"), within=j.main_window)

    def customer_field():
        return j.find("text", re.compile(r"^(Codice cliente|CUSTNO)$"), within=session)

    with j.step("F5 opens the customer's offer in the attachments dialog"):
        j.click(customer_field())
        mark = j.mark()
        j.key("F5")
        sent = j.wait_request("PROCEED", after=mark)
        assert j.head(sent, "DSPAID") == "35", j.head(sent, "DSPAID")
        dialog = j.find("dialog", "Kestrav400 - Gestione Allegati : MODIFICA")
        j.wait_for(lambda: OFFER in texts(j, dialog), what="the offer's path in the dialog")
        shown = texts(j, dialog)
        assert "Offerta cliente 35" in shown, shown
        j.wait_request("GETIFSOBJ", after=mark, where=lambda e: e["query"].get("IFSOBJNAME") == OFFER)

    with j.step("leaving the attachment without changes brings the entry screen back"):
        back_from(j, dialog)

    with j.step("Shift+F8 opens a new attachment whose document class is one the host lists"):
        j.click(customer_field())
        mark = j.mark()
        j.key("shift+F8")
        dialog = j.find("dialog", "Kestrav400 - Gestione Allegati : AGGIUNTA")
        listed = j.wait_request("EXECSCMD", after=mark, where=lambda e: "RLKR86" in (j.head(e, "CMD") or ""))
        assert listed["status"] == 200, listed["status"]
        j.find("combo box", "Offerte", within=dialog)
        assert "OF" in texts(j, dialog), texts(j, dialog)

    with j.step("the new attachment's Archiviato path is named after its first revision 1.00"):
        archived = j.text(j.find("text", "Archiviato", within=dialog))
        assert re.fullmatch(r"/kvatt/doc/Rev/.*-Id\(\d{8}\.\d{4}\)-Rev\(1\.00\)\..*", archived), archived

    with j.step("Stampe lists the two spooled files of the demo user"):
        mark = j.mark()
        j.click(j.find("push button", "Stampe", within=dialog))
        box = j.find("dialog", "Kestrav400 - PrintBox")
        sent = j.wait_request("EXECSCMD", after=mark)
        assert j.head(sent, "CMD") == PRINT_BOX, j.head(sent, "CMD")
        table = j.find("table", within=box)
        j.find("table cell", "Fatture di dicembre", within=table)
        j.find("table cell", "Ordini del giorno", within=table)
        rows = j.find_all("table row header", None, table)
        assert len(rows) == 2, [r.name for r in rows]
        j.click(j.find("push button", "Annulla", within=box))
        j.gone("dialog", "Kestrav400 - PrintBox")

    with j.step("Acquisisci lists the SANE test scanners, both of them"):
        j.click(j.find("push button", "Acquisisci", within=dialog))
        scanner = j.find("dialog", "Kestrav400 - Interfaccia Scanner")
        # The demo's SANE offers two test scanners: the list holds both, the first chosen.
        chooser = j.find("combo box", re.compile(r"\(test:0\)$"), within=scanner)
        j.click(chooser)
        listed = j.wait_for(lambda: [n for n in j.names("list item", chooser) if n] or None, what="the scanners")
        assert [re.search(r"\((test:\d)\)$", n).group(1) if re.search(r"\((test:\d)\)$", n) else n
                for n in listed] == ["test:0", "test:1"], listed
        j.key("Escape")
        j.wait_for(lambda: re.search(r"\(test:0\)$", j.find("combo box", None, scanner).name or ""),
                   what="the first scanner still chosen")
        j.click(j.find("push button", "Annulla", within=scanner))
        j.gone("dialog", "Kestrav400 - Interfaccia Scanner")

    with j.step("leaving the new attachment brings the entry screen back"):
        back_from(j, dialog)

    with j.step("the tool bar's print box starts the host's print-box program and lists the spooled files"):
        mark = j.mark()
        j.click(j.find("push button", "Casella di stampa", within=j.find("tool bar", "ToolBar")))
        # The host's print-box program, in the job of the session in front; its screen lists the user's
        # spooled files.
        start = j.wait_request("STARTSEC", after=mark)
        assert j.head(start, "CMD").startswith(TOOL_BAR_PRINT_BOX), j.head(start, "CMD")
        j.find("label", "Casella di stampa", within=j.main_window)
        j.find("label", re.compile(r"^FATTURE +Fatture di dicembre"), within=j.main_window)
        j.find("label", re.compile(r"^ORDINI +Ordini del giorno"), within=j.main_window)

    with j.step("the print box's keys bar offers its F3=Fine, and F3 ends the print-box program: its window goes"):
        count = len(j.sessions())
        j.find("push button", "F3  =Fine", within=j.find("tool bar", "Function Keys Bar"))
        j.send("F3", "KVPRTBOX", "33")
        j.wait_for(lambda: len(j.sessions()) == count - 1, what="the print box's session window closed")
        j.gone("label", "Casella di stampa", within=j.main_window)
