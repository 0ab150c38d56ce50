"""A program whose first screen is a window (scenario ddswindow, DDS member KEYSWIN): the window, a question
of output fields only, opens with nothing of a screen under it. It shows within the session window, its
keys are on the keys bar, and what is pressed in it reaches the host from the window's record; the screen
that follows takes its keys as any screen, and its time field shows the host's time and sends the one
typed."""

import re

import kvjourney

WINDOW_TITLE = "Confirm order"
NEXT_TITLE = "Order confirmed"
ENTER_AID, F3_AID = "F1", "33"


def inside(inner, outer):
    a, b = kvjourney.extents(inner), kvjourney.extents(outer)
    return a.width > 0 and a.height > 0 and b.x <= a.x and b.y <= a.y and \
        a.x + a.width <= b.x + b.width and a.y + a.height <= b.y + b.height


with kvjourney.Journey("ddswindow", scenario="ddswindow") as j:
    session = j.find("frame", re.compile(r"^KESTRAV400 Session"), within=j.main_window)
    keys_bar = j.find("tool bar", "Function Keys Bar")

    with j.step("the window opens within the session window, its question whole"):
        title = j.find("label", WINDOW_TITLE, within=j.main_window)
        question = j.find("label", "Press Enter to confirm.", within=j.main_window)
        j.wait_for(lambda: inside(title, session) and inside(question, session),
                   what="the window's texts within the session window")

    with j.step("the window's keys bar offers F3 and F12"):
        j.find("push button", re.compile(r"^F3 *=Exit$"), within=keys_bar)
        j.find("push button", re.compile(r"^F12 *=Cancel$"), within=keys_bar)

    with j.step("Enter in the window reaches the host from the window's record and the next screen comes"):
        j.click(title)
        j.send("Return", "KVASK", ENTER_AID)
        j.find("label", NEXT_TITLE, within=session)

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
