"""The journeys' leak check tells the toolkit's own leak at the client's exit from a leak of ours.

Each case is a LeakSanitizer report as the client prints it: the journey passes over it only when every
leak in it is the accessibility bridge's lost key-event copy with its text.

    /usr/bin/python3 tests/journeys/check_leaks.py
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kvjourney  # noqa: E402

CLIENT = "(/work/b/src/app/kestrav400+0xb185ad) (BuildId: 557fcb7de663b4ceafc103b784ac237bc5839725)"
GUI = "(/lib/x86_64-linux-gnu/libQt6Gui.so.6+0x436349) (BuildId: 0ef2201baf9b32a032a2739de13b6c070e1871cf)"
CORE = "(/lib/x86_64-linux-gnu/libQt6Core.so.6+0x1f72b2) (BuildId: 6976b895aa51ea4619aaa4d7f19f2b055ad05f7d)"

KEY_COPY = ("Direct leak of 88 byte(s) in 1 object(s) allocated from:\n"
            "    #0 0x55c2e97895ad in operator new(unsigned long) " + CLIENT + "\n"
            "    #1 0x7f5e41436349  " + GUI + "\n")
OURS = ("Direct leak of 64 byte(s) in 1 object(s) allocated from:\n"
        "    #0 0x55c2e97895ad in operator new(unsigned long) " + CLIENT + "\n"
        "    #1 0x55c2e9812345 in xfGrid::Fill() (/work/b/src/app/kestrav400+0xba1345)\n")


def text(count, walk):
    head = ("Indirect leak of %d byte(s) in %d object(s) allocated from:\n"
            "    #0 0x55c2e974e75e in malloc " % (20 * count, count) + CLIENT + "\n")
    walks = {
        # the whole walk, up to the keyboard map
        "whole": "    #1 0x7f5e40bf72b2 in QArrayData::allocate(QArrayData**, long long, long long, long long, "
                 "QArrayData::AllocationOption) " + CORE + "\n"
                 "    #2 0x7f5e4158a1c0 in QXkbCommon::lookupString(xkb_state*, unsigned int) "
                 "(/lib/x86_64-linux-gnu/libQt6Gui.so.6+0x58a1c0)\n",
        # the quick walk lost its way past the text's storage
        "cut": "    #1 0x7f5e40bf72b2 in QArrayData::allocate(QArrayData**, long long, long long, long long, "
               "QArrayData::AllocationOption) " + CORE + "\n"
               "    #2 0x4ab6c0e7e24f98ff  (<unknown module>)\n",
        # storage of something else than a text
        "other": "    #1 0x7f5e40c01234 in QHashPrivate::Data::allocateSpans(unsigned long) " + CORE + "\n",
    }
    return head + walks[walk]


def report(*blocks):
    return ("ERROR: LeakSanitizer: detected memory leaks\n\n" + "\n".join(blocks) +
            "\nSUMMARY: AddressSanitizer: 108 byte(s) leaked in 2 allocation(s).\n")


OWN = ["a key event the accessibility bridge kept for a window that had gone"]
CASES = [
    ("the key copy and its text, the whole walk", report(KEY_COPY, text(1, "whole")), OWN),
    ("the key copy and its text, the walk cut at the text's storage", report(KEY_COPY, text(1, "cut")), OWN),
    ("the key copy alone", report(KEY_COPY), OWN),
    ("a leak of ours", report(OURS), None),
    ("a leak of ours beside the key copy", report(KEY_COPY, text(1, "cut"), OURS), None),
    ("more texts than key copies", report(KEY_COPY, text(2, "cut")), None),
    ("indirect storage that is no text", report(KEY_COPY, text(1, "other")), None),
    ("no leak named at all", "ERROR: LeakSanitizer: detected memory leaks\n\nSUMMARY: nothing\n", None),
]


def main():
    faults = 0
    for name, text_, expected in CASES:
        got = kvjourney.qt_own_leaks(text_)
        if got != expected:
            print("check_leaks: %s: expected %r, got %r" % (name, expected, got))
            faults += 1
    print("check_leaks: %d case(s), %d fault(s)" % (len(CASES), faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
