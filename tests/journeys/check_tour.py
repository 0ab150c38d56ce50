"""The tour of the demo (docs/demo.md) and the journeys tell the same steps.

Every step of the tour names the journey and the step that check it, and every step of a journey is told
in the tour: a promise without a journey, or a journey step no reader is told of, fails this check. A step
the tour marks as a known fault is one its journey marks too, and the other way round.

    /usr/bin/python3 tests/journeys/check_tour.py [<repository>]
"""

import ast
import os
import re
import sys

TOLD = re.compile(r'journey `(\w+)`, step "([^"]+)"( — known fault)?')


def journey_steps(path):
    """The steps of a journey file in their order: (name, marked as a known fault)."""
    steps = []
    for node in ast.walk(ast.parse(open(path, encoding="utf-8").read(), path)):
        if (isinstance(node, ast.Call) and isinstance(node.func, ast.Attribute) and node.func.attr == "step"
                and node.args and isinstance(node.args[0], ast.Constant) and isinstance(node.args[0].value, str)):
            known = any(k.arg == "known_fault" and not (isinstance(k.value, ast.Constant) and k.value.value is None)
                        for k in node.keywords)
            steps.append((node.args[0].value, known))
    return steps


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
    folder = os.path.join(root, "tests", "journeys")
    journeys = {}
    for name in sorted(os.listdir(folder)):
        if name.startswith("j_") and name.endswith(".py"):
            journeys[name[2:-3]] = dict(journey_steps(os.path.join(folder, name)))
    tour = open(os.path.join(root, "docs", "demo.md"), encoding="utf-8").read()
    faults = []
    told = set()
    for journey, step, known in TOLD.findall(tour):
        told.add((journey, step))
        if journey not in journeys:
            faults.append("the tour names the journey %r, which does not exist" % journey)
        elif step not in journeys[journey]:
            faults.append("the tour names the step %r of the journey %r, which has no such step" % (step, journey))
        elif bool(known) != journeys[journey][step]:
            faults.append("the step %r of the journey %r is %s in the journey but %s in the tour"
                          % (step, journey, *(("a known fault", "not") if journeys[journey][step]
                                               else ("no known fault", "marked as one"))))
    for journey, steps in journeys.items():
        for step in steps:
            if (journey, step) not in told:
                faults.append("the step %r of the journey %r is not in the tour" % (step, journey))
    for fault in faults:
        print(fault)
    print("%d journeys, %d steps told in the tour, %d faults" % (len(journeys), len(told), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
