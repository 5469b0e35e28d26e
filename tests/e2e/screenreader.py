"""Reads the running panel through the AT-SPI bus, as a screen reader does, and checks it:
every control has a role and a name of its own, every slider tells its property's value and
range, and a value set through the accessibility interface sends the receiver the bytes that
a key on the slider sends. Run by test_screenreader.sh, which starts the panel and the buses.

Environment: TRELMO_PANEL_PID (the panel's process), TRELMO_RECEIVER_BYTES (the simulated
receiver's byte log: one "microseconds value" line per received byte), TRELMO_PROPERTY_TABLE
(the program that prints the sliders' table)."""

import os
import subprocess
import sys
import time

import pyatspi

PANEL_PID = int(os.environ["TRELMO_PANEL_PID"])
BYTE_LOG = os.environ["TRELMO_RECEIVER_BYTES"]
WINDOW_TITLE = "Kelvane Trelmo-Radio"
# Bound on "never happened"; nothing here waits this long when all is well.
PATIENCE = 20.0

# name, property number, value at the left end, at the right end, at start: the numbers the
# value label shows (the AM filter's bandwidth in kHz), from the program's own table
SLIDERS = [
    (name, int(prop), int(left), int(right), int(start))
    for name, prop, left, right, start in (
        line.split("\t")
        for line in subprocess.run(
            [os.environ["TRELMO_PROPERTY_TABLE"]], check=True, capture_output=True, text=True
        ).stdout.splitlines()
    )
]

# slider, value set through the accessibility interface, the key that sends the same, the
# property's value then and at start as the receiver gets them
KEY_STEPS = [
    ("Volume", 62, "Left", 62, 63),
    ("AM Filter", 3, "Right", 2, 3),
    ("AM Mute Rate", 65, "Right", 65, 64),
    ("AM Seek SNR", 1, "Home", 1, 5),
]

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


def expected_controls():
    """Every control a user can reach, by name, with its role."""
    controls = {"Serial port": "text", "Open": "push button"}
    for band in ("FM", "AM"):
        for slot in range(1, 21):
            controls[f"{band} slot {slot} frequency"] = "text"
            controls[f"{band} slot {slot} name"] = "text"
            controls[f"Tune {band} slot {slot}"] = "push button"
        controls[f"Write {band} memories"] = "push button"
    for name, *_ in SLIDERS:
        controls[name] = "slider"
    return controls


def find_window():
    deadline = time.monotonic() + PATIENCE
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            try:
                if app is None or app.get_process_id() != PANEL_PID:
                    continue
                for window in app:
                    if window.name == WINDOW_TITLE and window.childCount > 0:
                        return window
            except Exception:  # an application that went away meanwhile
                continue
        time.sleep(0.2)
    return None


def descendants(node):
    for child in node:
        yield child
        yield from descendants(child)


def command_bytes(prop, value):
    """A property command as the receiver gets it: "p", the number line, the value line."""

    def digits(n):
        # A tens digit of 10 goes out as ":", so 100 is ":" then "0".
        return ([48 + n // 10] if n >= 10 else []) + [48 + n % 10]

    return [112] + digits(prop) + [13] + digits(value) + [13]


def received():
    with open(BYTE_LOG, encoding="ascii") as log:
        return [int(fields[1]) for fields in (line.split() for line in log) if len(fields) == 2]


def next_command(since):
    """The bytes of the one property command after the first `since` bytes: up to its
    second line end."""
    deadline = time.monotonic() + PATIENCE
    while time.monotonic() < deadline:
        new = received()[since:]
        if new.count(13) >= 2:
            return new
        time.sleep(0.05)
    return received()[since:]


def wait_until(condition):
    deadline = time.monotonic() + PATIENCE
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return False


def main():
    window = find_window()
    if window is None:
        print(f"FAIL: no window titled {WINDOW_TITLE!r} on the accessibility bus")
        return 1

    wanted = expected_controls()
    found = {}
    sliders = {}
    for node in descendants(window):
        role = node.getRoleName()
        if role not in ("text", "push button", "slider"):
            continue
        name = node.name
        check(name.strip() != "", f"a {role} without a name")
        check(name not in found, f"two controls are called {name!r}")
        check(node.description.strip() != "", f"{name!r} has no description")
        check("<p" not in node.description and "&amp;" not in node.description,
              f"{name!r} is described in markup: {node.description!r}")
        found[name] = role
        if role == "slider":
            sliders[name] = node
    for name, role in wanted.items():
        check(found.get(name) == role, f"{name!r}: role {found.get(name)!r}, not {role!r}")
    for name in sorted(set(found) - set(wanted)):
        check(False, f"a control called {name!r} ({found[name]}) that no one expects")

    for name, prop, left, right, start in SLIDERS:
        slider = sliders.get(name)
        if not check(slider is not None, f"no slider {name!r}"):
            continue
        value = slider.queryValue()
        seen = (value.minimumValue, value.maximumValue, value.currentValue)
        check(seen == (left, right, start),
              f"{name!r} (property {prop}): minimum, maximum, value {seen}, "
              f"not {(left, right, start)}")

    # The keys go where the window system sends them: to the panel's window.
    subprocess.run(["xdotool", "search", "--name", f"^{WINDOW_TITLE}$", "windowfocus", "--sync"],
                   check=False, timeout=PATIENCE, stdout=subprocess.DEVNULL)
    for name, target, key, sent, sent_at_start in KEY_STEPS:
        slider = sliders.get(name)
        if slider is None:
            continue
        prop, start = next((p, s) for n, p, _, _, s in SLIDERS if n == name)
        value = slider.queryValue()

        before = len(received())
        value.currentValue = target
        by_reader = next_command(before)
        check(wait_until(lambda: value.currentValue == target),
              f"{name!r} set to {target} reads {value.currentValue}")
        before = len(received())
        value.currentValue = start
        check(next_command(before) == command_bytes(prop, sent_at_start),
              f"{name!r} set back to {start} did not send it")

        slider.queryComponent().grabFocus()
        focused = wait_until(
            lambda: slider.getState().contains(pyatspi.STATE_FOCUSED))
        if not check(focused, f"{name!r} takes no focus from the reader"):
            continue
        before = len(received())
        subprocess.run(["xdotool", "key", key], check=True, timeout=PATIENCE)
        by_key = next_command(before)
        check(by_reader == by_key,
              f"{name!r}: set to {target} sends {by_reader}, the key {key} sends {by_key}")
        check(by_key == command_bytes(prop, sent),
              f"{name!r}: the key {key} sends {by_key}, not {command_bytes(prop, sent)}")

    for failure in failures:
        print(f"FAIL: {failure}")
    print(f"{len(found)} controls read, {len(sliders)} sliders, {len(KEY_STEPS)} values set")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
