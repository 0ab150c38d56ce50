"""The menu tree: signed on to the demo's session DEMO03 the main window opens with no session window and
the user's menu as a tree in the "Workspace" window; an entry opened with a double click or Enter starts
its program in a session window and the workspace steps aside; the tool bar's company box loads the other
company's menu; "Visualizza" > "Workbook Mode" lays the session windows out as tabs along the bottom and is
kept for the next start."""

import re

import kvjourney

FIRST_SCREEN = "The first screen, the keys, the focus and the fields as a user meets them"
ENTRY_TITLE = "Anagrafica clienti - Selezione"
COMPANIES = ["Demo S.p.A.", "Demo Servizi S.r.l."]


def workbook_ticked(j, menu_bar):
    """Whether Visualizza's Workbook Mode shows its tick; the menu closed again."""
    item = j.find("menu item", "Workbook Mode", within=j.open_menu("Visualizza", menu_bar=menu_bar))
    ticked = "checked" in j.states(item)
    j.key("Escape")
    j.gone("popup menu", within=menu_bar)
    return ticked


def tabbed(j, mdi, frame):
    """The strip's height when the session window fills the window area above a strip of tabs, else None."""
    area, e = kvjourney.extents(mdi), kvjourney.extents(frame)
    strip = area.y + area.height - (e.y + e.height)
    return e.x == area.x and e.width == area.width and e.y == area.y and 12 <= strip <= 60 and strip


with kvjourney.Journey("menutree", session="DEMO03") as j:
    mdi = j.find("layered pane", within=j.main_window)
    tool_bar = j.find("tool bar", "ToolBar", within=j.main_window)
    menu_bar = j.find("menu bar", within=j.main_window)
    workspace = tree = None

    with j.step("the main window opens with no session window and the menu tree in the Workspace window"):
        workspace = j.find("frame", "Workspace", within=j.main_window)
        tree = j.find("tree", within=workspace)
        for name in ("Menu Demo S.p.A.", "Vendite", "Acquisti", "Utilità"):
            j.find("table cell", name, within=tree)
        assert not j.sessions(mdi), [j.describe(f) for f in j.sessions(mdi)]
        main, ws = kvjourney.extents(j.main_window), kvjourney.extents(workspace)
        assert ws.x > main.x + main.width // 2, "the workspace at x %d of a window %d wide" % (ws.x, main.width)
        menu = j.wait_request("GETUMNU", where=lambda e: j.head(e, "MMNUN") == "TREE")
        assert menu["status"] == 200, menu["status"]
        assert not j.gateway_requests("START"), "a program was started: %s" % j.gateway_requests("START")

    with j.step("the empty window area shows the host's background picture"):
        # The demo's picture is a blue one; the plain background is grey.
        def blue_share():
            seen = [p for row in j.snapshot(mdi) for p in row]
            return sum(1 for r, g, b in seen if b > r + 40) / max(1, len(seen))
        j.wait_for(lambda: blue_share() > 0.5, what="the background picture in the window area")

    with j.step("Right on the folder Vendite opens it: its two programs show"):
        j.click(j.find("table cell", "Vendite", within=tree))
        j.key("Right")
        j.find("table cell", "Gestione Ordini Clienti", within=tree)
        j.find("table cell", "Clienti - ordini aperti", within=tree)

    with j.step("a double click on Gestione Ordini Clienti opens its program in a session window, "
                "the workspace steps aside"):
        mark = j.mark()
        j.double_click(j.find("table cell", "Gestione Ordini Clienti", within=tree))
        start = j.wait_request("START", after=mark)
        assert j.head(start, "CMD").startswith("EX ORDINI(ORD01)"), j.head(start, "CMD")
        j.wait_for(lambda: len(j.sessions(mdi)) == 1, what="one session window")
        j.find("label", ENTRY_TITLE, within=j.sessions(mdi)[0])
        j.gone("frame", "Workspace", within=j.main_window)
        box = j.find("check box", "Finestra menu principale", within=tool_bar)
        assert "checked" not in j.states(box), j.states(box)

    with j.step("Enter on Clienti - ordini aperti opens the customer program in a second session window"):
        # The tool bar's workspace button brings the tree back.
        j.click(j.find("check box", "Finestra menu principale", within=tool_bar))
        workspace = j.find("frame", "Workspace", within=j.main_window)
        tree = j.find("tree", within=workspace)
        j.click(j.find("table cell", "Clienti - ordini aperti", within=tree))
        mark = j.mark()
        j.key("Return")
        start = j.wait_request("START", after=mark)
        assert j.head(start, "CMD") == "CALL PGM(KVDEMO/CUSTPGM)", j.head(start, "CMD")
        j.wait_for(lambda: len(j.sessions(mdi)) == 2, what="two session windows")
        j.gone("frame", "Workspace", within=j.main_window)
        front = j.wait_for(lambda: [f for f in j.sessions(mdi) if f.name.startswith("KESTRAV400 Session")],
                           what="the customer program's window")[0]
        j.find("text", "Codice cliente", within=front)

    with j.step("the tool bar's company box lists the host's two companies"):
        company = j.find("combo box", "Demo S.p.A.", within=tool_bar)
        j.click(company)
        listed = j.wait_for(lambda: j.names("list item", company) or None, what="the company list")
        assert listed == COMPANIES, listed

    with j.step("choosing Demo Servizi S.r.l. loads that company's menu into the tree"):
        mark = j.mark()
        j.click(j.find("list item", "Demo Servizi S.r.l.", within=company))
        menu = j.wait_request("GETUMNU", after=mark)
        assert (j.head(menu, "MMNUN"), j.head(menu, "COMPANYID")) == ("TREE", "002"), \
            (j.head(menu, "MMNUN"), j.head(menu, "COMPANYID"))
        j.find("combo box", "Demo Servizi S.r.l.", within=tool_bar)
        workspace = j.find("frame", "Workspace", within=j.main_window)
        tree = j.find("tree", within=workspace)
        j.find("table cell", "Menu Demo Servizi S.r.l.", within=tree)
        j.find("table cell", "Servizi", within=tree)
        j.gone("table cell", "Vendite", within=tree)

    with j.step("no company is kept under an empty gateway name"):
        kept = j.settings()
        assert "LastInformationSystem-" not in kept, "LastInformationSystem-=%s" % kept["LastInformationSystem-"]

    with j.step("Visualizza > Workbook Mode lays the session windows out as tabs along the bottom"):
        area = kvjourney.extents(mdi)
        front = [f for f in j.sessions(mdi) if f.name.startswith("KESTRAV400 Session")][0]
        before = kvjourney.extents(front)
        assert before.width < area.width, "the session window already fills the area before"
        item = j.find("menu item", "Workbook Mode", within=j.open_menu("Visualizza", menu_bar=menu_bar))
        # Unticked before the click (a tick shown whatever the mode is would be no tick).
        assert "checked" not in j.states(item), "Workbook Mode is ticked already"
        j.click(item)

        strip = j.wait_for(lambda: tabbed(j, mdi, front),
                           what="the front session window filling the area above a strip of tabs")
        # The first tab, at the strip's left end, brings the first program's window to the front.
        orders = [f for f in j.sessions(mdi) if f.name.startswith("ORD01")][0]
        x, y = area.x + 30, area.y + area.height - strip // 2
        j.move_to(x, y)
        j.xdotool("click", "1")
        j.wait_for(lambda: "focused" in j.states(orders) and kvjourney.extents(orders).width == area.width,
                   what="the orders window in front, as wide as the area")
        j.find("label", ENTRY_TITLE, within=orders)

    with j.step("Workbook Mode is ticked"):
        assert workbook_ticked(j, menu_bar), "Workbook Mode is not ticked"

    with j.step("? > Installazione PTF is grayed: the session DEMO03 does not offer it"):
        popup = j.open_menu("?", menu_bar=menu_bar)
        states = j.states(j.find("menu item", "Installazione PTF", within=popup))
        j.key("Escape")
        j.gone("popup menu", within=menu_bar)
        assert "enabled" not in states, states

    with j.step("a program the host does not have answers with the host's error and opens no session window"):
        shown = j.find("check box", "Finestra menu principale", within=tool_bar)
        if "checked" not in j.states(shown):
            j.click(shown)
        workspace = j.find("frame", "Workspace", within=j.main_window)
        tree = j.find("tree", within=workspace)
        j.click(j.find("table cell", "Servizi", within=tree))
        j.key("Right")
        count = len(j.sessions(mdi))
        mark = j.mark()
        j.double_click(j.find("table cell", "Contratti di servizio", within=tree))
        start = j.wait_request("START", after=mark)
        assert j.head(start, "CMD").startswith("EX CONTRATTI(SRV01)"), j.head(start, "CMD")
        assert (start["status"], start["answer"]) == (200, "*UNKNOWNPGM"), (start["status"], start["answer"])
        alert = j.find("alert")
        j.find("label", re.compile(r"^CPF0001 Errore rilevato nel comando EX CONTRATTI\(SRV01\)"), within=alert)
        j.click(j.find("push button", "OK", within=alert))
        j.gone("alert")
        assert len(j.sessions(mdi)) == count, [j.describe(f) for f in j.sessions(mdi)]

    with j.step("after the host's error the Workspace window shows the menu tree again"):
        # The box is closed: the tree the program was started from is back, its entry still there.
        workspace = j.find("frame", "Workspace", within=j.main_window)
        j.find("table cell", "Contratti di servizio", within=j.find("tree", within=workspace))

    # -- the next start ---------------------------------------------------------------------------------------
    with j.step("the company chosen is remembered for this gateway"):
        j.close_client()
        j.start_again()
        tool_bar = j.find("tool bar", "ToolBar", within=j.main_window)
        menu_bar = j.find("menu bar", within=j.main_window)
        mdi = j.find("layered pane", within=j.main_window)
        tree = j.find("tree", within=j.find("frame", "Workspace", within=j.main_window))
        j.find("combo box", "Demo Servizi S.r.l.", within=tool_bar, timeout=10)
        j.find("table cell", "Menu Demo Servizi S.r.l.", within=tree)
        # The sign-on asked the host for that company's menu, not for the host's default one.
        header = j.wait_request("GETMNUINF", where=lambda e: j.head(e, "MMNUN") == "TREE")
        assert j.head(header, "COMPANYID") == "002", j.head(header, "COMPANYID")

    with j.step("Workbook Mode is kept for the next start: ticked, the session window opened fills the area above "
                "a strip of tabs"):
        assert workbook_ticked(j, menu_bar), "Workbook Mode is not ticked"
        company = j.find("combo box", within=tool_bar)
        if company.name != COMPANIES[0]:
            j.click(company)
            j.click(j.find("list item", COMPANIES[0], within=company))
            j.find("combo box", COMPANIES[0], within=tool_bar)
        tree = j.find("tree", within=j.find("frame", "Workspace", within=j.main_window))
        j.click(j.find("table cell", "Vendite", within=tree))
        j.key("Right")
        j.double_click(j.find("table cell", "Gestione Ordini Clienti", within=tree))
        front = j.wait_for(lambda: j.sessions(mdi), what="a session window")[0]
        j.wait_for(lambda: tabbed(j, mdi, front), what=lambda: "the session window %s filling the area %s above "
                   "a strip of tabs" % (tuple(kvjourney.extents(front)), tuple(kvjourney.extents(mdi))))
