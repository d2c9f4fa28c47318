#!/usr/bin/python3
"""What a screen reader finds on the main panel through AT-SPI, and what its actions do.

Run inside a D-Bus session with the accessibility bus and an X server (screen_reader_test.sh
sets them up): starts the program on the built-in station, opens the first multimeter and
reads the panel's accessible tree as a reader does; then acts through the reader's actions
and checks that the program took them as the operator's own.
Usage: screen_reader_test.py DMM
"""
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def wait_for(fn, timeout=60.0):
    """fn's first true value, looked for until timeout: the sanitizer build on a loaded machine is slow."""
    end = time.time() + timeout
    while time.time() < end:
        for _ in range(100):  # the events heard meanwhile, a flood of them not for ever
            if not GLib.MainContext.default().iteration(False):
                break
        value = fn()
        if value:
            return value
        time.sleep(0.05)
    return None


# The texts told through object:text-changed:insert, by the name of the control.
told = {}


def heard(event):
    told.setdefault(event.source.name, []).append(event.any_data)


# The checked states told through object:state-changed:checked, by the name of the control.
flipped = {}


def heard_flip(event):
    flipped.setdefault(event.source.name, []).append(bool(event.detail1))


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "dmm-panel":
            return app
    return None


def nodes(acc):
    yield acc
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield from nodes(child)


def text_of(acc):
    try:
        t = acc.queryText()
        return t.getText(0, t.characterCount)
    except NotImplementedError:
        return None


def actions_of(acc):
    try:
        a = acc.queryAction()
        return {a.getName(i): i for i in range(a.nActions)}
    except NotImplementedError:
        return {}


def checked(acc):
    return acc.getState().contains(pyatspi.STATE_CHECKED)


def act(acc, name):
    actions = actions_of(acc)
    check(name in actions, f"{acc.name!r} offers no action {name!r} (it offers {sorted(actions)})")
    if name in actions:
        acc.queryAction().doAction(actions[name])


program = subprocess.Popen([sys.argv[1]], env=dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1"),
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
try:
    app = wait_for(application)
    check(app is not None, "the program is not on the accessibility bus")
    if app is None:
        sys.exit(1)

    def frame(title):
        windows = (app.getChildAtIndex(i) for i in range(app.childCount))
        return next((w for w in windows if w is not None and w.getRole() == pyatspi.ROLE_FRAME and w.name == title
                     and w.getState().contains(pyatspi.STATE_SHOWING)), None)

    pyatspi.Registry.registerEventListener(heard, "object:text-changed:insert")
    pyatspi.Registry.registerEventListener(heard_flip, "object:state-changed:checked")
    select = wait_for(lambda: frame("Выбор инструмента"))
    check(select is not None, "the selection panel is not shown")
    # A line's check mark flips as by a click on it; the second line's is set and taken back.
    lines = [n for n in nodes(select) if n.getRole() == pyatspi.ROLE_LIST_ITEM]
    check(len(lines) == 2 and checked(lines[0]) and not checked(lines[1]),
          f"the selection list reads {[(n.name, checked(n)) for n in lines]}")
    # Each line says its numbers under the heading's words.
    check([n.name for n in lines] == ["Интф. 0, Кр. 0, Слот 3, ЛА 24, Тип 144", "Интф. 0, Кр. 0, Слот 5, ЛА 40, Тип 243"],
          f"the selection list's lines are named {[n.name for n in lines]}")
    if len(lines) == 2:
        act(lines[1], "Toggle")
        check(wait_for(lambda: checked(lines[1])), "the second line's check mark did not flip")
        act(lines[1], "Toggle")
        check(wait_for(lambda: not checked(lines[1])), "the second line's check mark did not flip back")
    choose = next(n for n in nodes(select) if n.name == "Выбрать")
    act(choose, "Press")
    main = wait_for(lambda: frame("Мультиметр VK-9"))
    check(main is not None, "'Выбрать' pressed by the reader did not open the VK-9")
    if main is None:
        sys.exit(1)

    # One walk of the tree: each node costs the reader a few calls to the program.
    tree = [(n, n.getRole(), n.name) for n in nodes(main)]
    found = {}
    for n, role, name in tree:
        found.setdefault((role, name), n)

    def find(role, name):
        return found.get((role, name))

    # Role, name and what it reads (None: not read as text) of the controls a reader meets.
    expected = [
        (pyatspi.ROLE_LABEL, "Результат измерения", "0.000000E+0"),
        (pyatspi.ROLE_LABEL, "Единицы", "В ="),
        (pyatspi.ROLE_COMBO_BOX, "Режим измерения", "U ="),
        (pyatspi.ROLE_COMBO_BOX, "Диапазон", "АВД"),
        (pyatspi.ROLE_COMBO_BOX, "Режим АПН", "Вкл."),
        (pyatspi.ROLE_CHECK_BOX, "Режим АВИ", None),
        (pyatspi.ROLE_CHECK_BOX, "Связь", None),
        (pyatspi.ROLE_CHECK_BOX, "Запуск", None),
        (pyatspi.ROLE_PUSH_BUTTON, "Cброс", None),
        (pyatspi.ROLE_LABEL, "Сл.", "3"),
    ]
    for role, name, text in expected:
        acc = find(role, name)
        check(acc is not None, f"no {role} named {name!r}")
        if acc is not None and text is not None:
            check(text_of(acc) == text, f"{name!r} reads {text_of(acc)!r}, not {text!r}")
    if failures:
        sys.exit(1)  # the actions below need these controls
    check(checked(find(pyatspi.ROLE_CHECK_BOX, "Связь")), "the lamp 'Связь' does not read as lit")
    # The reader heard the lamp light as the session opened.
    check(wait_for(lambda: flipped.get("Связь", [])[-1:] == [True]),
          f"the reader was told {flipped.get('Связь')} of the lamp 'Связь' lighting")
    check(not actions_of(find(pyatspi.ROLE_CHECK_BOX, "Связь")), "the lamp offers actions")
    unnamed = [n.getRoleName() for n, role, name in tree if not name and role not in
               (pyatspi.ROLE_FILLER, pyatspi.ROLE_MENU_BAR, pyatspi.ROLE_POPUP_MENU, pyatspi.ROLE_SEPARATOR)]
    check(not unnamed, f"unnamed nodes: {unnamed}")
    decorations = [name for n, role, name in tree if name.startswith(("DECORATION", "MDEC", "PICTURE"))]
    check(not decorations, f"decorations and pictures in the tree: {decorations}")
    fillers = [n for n, role, name in tree if role == pyatspi.ROLE_FILLER]
    check(len(fillers) == 1, f"{len(fillers)} fillers: the focus mark is in the tree")

    # START's toggle takes a reading, as a click does; in the single mode START is off after it.
    result = find(pyatspi.ROLE_LABEL, "Результат измерения")
    start = find(pyatspi.ROLE_CHECK_BOX, "Запуск")
    act(start, "Toggle")
    reading = wait_for(lambda: text_of(result) != "0.000000E+0" and text_of(result))
    check(reading is not None and reading.startswith("1.23"), f"no reading after START's toggle: {text_of(result)!r}")
    check(wait_for(lambda: not checked(start)), "START stays on after a single reading")
    # The reader hears the reading: one event, carrying its text.
    check(wait_for(lambda: told.get("Результат измерения")) == [reading],
          f"the reader was told {told.get('Результат измерения')} of the reading {reading!r}")

    # A cyclic run reads 50 times a second: the reader hears its readings, at most ten a second.
    cyclic = next((n for n, role, name in tree if name.strip() == "Циклический"), None)
    check(cyclic is not None, "no menu item 'Циклический'")
    if cyclic is not None:
        act(cyclic, "Press")
        said = len(told["Результат измерения"])
        began = time.monotonic()  # every event counted below was sent after this
        act(start, "Toggle")
        check(wait_for(lambda: len(set(told["Результат измерения"][said:])) >= 5), "the reader hears no five readings")
        heard_for = time.monotonic() - began
        count = len(told["Результат измерения"]) - said
        check(count <= 10 * heard_for + 1, f"{count} readings told in {heard_for:.1f} s")
        act(start, "Toggle")
        check(wait_for(lambda: not checked(start)), "START stays on after the cyclic run was stopped")

    # A ring's item chosen by the reader is the operator's choice: the program shows the unit.
    mode = find(pyatspi.ROLE_COMBO_BOX, "Режим измерения")
    units = find(pyatspi.ROLE_LABEL, "Единицы")
    r2 = next(mode.getChildAtIndex(i) for i in range(mode.childCount) if mode.getChildAtIndex(i).name == "R2пр.")
    act(r2, "Press")
    check(wait_for(lambda: text_of(mode) == "R2пр."), f"the ring reads {text_of(mode)!r} after choosing R2пр.")
    check(wait_for(lambda: text_of(units) != "В ="), "the program did not take the ring's new item (the unit stays)")
    check(wait_for(lambda: text_of(units) in told.get("Единицы", [])),
          f"the reader was told {told.get('Единицы')} of the unit {text_of(units)!r}")

    # The switch flips as by a click, and 'Cброс' resets the panel as by a click.
    switch = find(pyatspi.ROLE_CHECK_BOX, "Режим АВИ")
    was = checked(switch)
    act(switch, "Toggle")
    check(wait_for(lambda: checked(switch) != was), "the switch did not flip")
    # The reader hears it flip, as it hears a check box of any other program.
    check(wait_for(lambda: flipped.get("Режим АВИ", [])[-1:] == [not was]),
          f"the reader was told {flipped.get('Режим АВИ')} of the switch flipping to {not was}")
    act(find(pyatspi.ROLE_PUSH_BUTTON, "Cброс"), "Press")
    check(wait_for(lambda: text_of(mode) == "U =" and text_of(units) == "В ="),
          f"'Cброс' did not reset the mode: {text_of(mode)!r}, {text_of(units)!r}")

    act(find(pyatspi.ROLE_PUSH_BUTTON, "Выход"), "Press")
    try:
        status = program.wait(60)
        check(status == 0, f"'Выход' ended the program with status {status}")
    except subprocess.TimeoutExpired:
        check(False, "'Выход' pressed by the reader did not end the program")
finally:
    if program.poll() is None:
        program.kill()
    output = program.communicate()[0].decode(errors="replace")
    if failures:
        print("--- the program's output:\n" + output)
        print(f"{len(failures)} checks failed")
if not failures:
    print("all checks passed")
sys.exit(1 if failures else 0)
