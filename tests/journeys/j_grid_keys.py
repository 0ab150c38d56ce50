"""Tab through a list whose screen has an input field besides its grid (scenario grid, DDS member CUSTLIST):
Tab in the grid goes on to "Position to", and Shift+Tab there comes back to the record the cursor was on;
Shift+Tab in the grid goes back to it too, and Tab there comes back."""

import re

import kvjourney


def owner(acc):
    """The table an object belongs to, or None."""
    while acc is not None and acc.getRoleName() != "table":
        acc = acc.parent
    return acc


with kvjourney.Journey("grid_keys", scenario="grid", session="DEMO02") as j:
    session = j.wait_for(lambda: j.sessions(), what="the session window")[0]

    with j.step("Tab in the grid goes on to Position to, Shift+Tab there back to the customer's option; "
                "Shift+Tab in the grid and Tab there the same way round"):
        grid = j.wait_for(lambda: next((t for t in j.find_all("table", None, session, nested=False)
                                        if kvjourney.extents(t).height > 0 and t.queryTable().nRows > 1), None),
                          what="the customers' grid")
        position = j.field_of(session, re.compile(r"^Position to"), roles=("text",))
        j.click(j.record_cell(grid, 1, 0))
        j.wait_for(lambda: j.current_place(grid) == (1, 0), what="the cursor on the second customer's option")

        def in_position():
            f = j.focused()
            return f is not None and owner(f) is None and kvjourney.extents(f) == kvjourney.extents(position)

        def on_record():
            return owner(j.focused()) == grid and j.current_place(grid) == (1, 0)

        for there, back in (("Tab", "shift+Tab"), ("shift+Tab", "Tab")):
            j.key(there)
            j.wait_for(in_position, what=lambda: "the cursor in Position to after %s (it is on %s)" % (
                there, j._safe(lambda: j.describe(j.focused()), None)))
            j.key(back)
            j.wait_for(on_record, what=lambda: "the cursor back on the second customer's option after %s "
                       "(it is on %s at %s)" % (back, j._safe(lambda: j.describe(j.focused()), None),
                                               j.current_place(grid)))
