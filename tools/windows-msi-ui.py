#!/usr/bin/env python3
"""The installer's pages as Windows Installer tables (.idt files for `msibuild -i`), which wixl
cannot make: a licence page whose Next stays disabled until "I accept" is ticked, and the pages
that end a full-UI install (finished, cancelled, failed). The rows that go into tables wixl
already made (Property, InstallUISequence) are printed as SQL, one statement a line.
Usage: windows-msi-ui.py OUT_FOLDER LICENCE_FILE...
"""
import os
import sys

# 370 x 270 installer units, the size Windows Installer's own pages have.
W, H = 370, 270
VISIBLE, ENABLED, SUNKEN, TRANSPARENT, NOPREFIX = 1, 2, 4, 65536, 131072
LABEL = VISIBLE | ENABLED | TRANSPARENT | NOPREFIX
ACCEPTED = 'LicenseAccepted = "1"'
REMOVING = 'REMOVE ~= "ALL"'


def reflow(text):
    """The licences' lines, wrapped for 80 columns, as paragraphs for a narrower box: a line goes
    on the one before unless either is blank or it is indented (a list, a title, a quote)."""
    out = []
    for line in text.replace("\r\n", "\n").split("\n"):
        if out and out[-1].strip() and line.strip() and not line[0].isspace():
            out[-1] += " " + line.strip()
        else:
            out.append(line)
    return "\n".join(out)


def rtf(texts):
    """Plain text as one line of RTF: no tab or line end in it (an .idt cell takes neither), and no
    square bracket (the column is formatted text, where brackets name properties)."""
    out = [r"{\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Tahoma;}}\f0\fs16 "]
    for text in texts:
        for ch in reflow(text):
            code = ord(ch)
            if ch == "\n":
                out.append(r"\par ")
            elif ch == "\t":
                out.append(r"\tab ")
            elif ch in "\\{}[]":
                out.append("\\'%02x" % code)
            elif code < 32:
                continue
            elif code < 128:
                out.append(ch)
            else:
                # RTF's \u takes a signed 16-bit number, so astral characters go as two halves.
                units = ch.encode("utf-16-le")
                for i in range(0, len(units), 2):
                    out.append(r"\u%d?" % int.from_bytes(units[i:i + 2], "little", signed=True))
        out.append(r"\par ")
    out.append("}")
    return "".join(out)


def page(dialog, title, heading, body, buttons):
    """A dialog's rows: heading, text, and buttons in a row at the bottom right."""
    controls = [(dialog, "Heading", "Text", 15, 10, 340, 18, LABEL, "", "{\\EnvtuneHeading}" + heading)]
    controls += body
    for i, (name, text, attributes) in enumerate(buttons):
        x = W - 10 - 60 * (len(buttons) - i)
        controls.append((dialog, name, "PushButton", x, H - 27, 56, 17, attributes, "", text))
    controls.append((dialog, "BottomLine", "Line", 0, H - 37, W, 0, VISIBLE, "", ""))
    # Tab order: the body's controls and then the buttons, round.
    focusable = [c[1] for c in controls if c[2] in ("PushButton", "CheckBox", "ScrollableText")]
    rows = []
    for c in controls:
        nxt = focusable[(focusable.index(c[1]) + 1) % len(focusable)] if c[1] in focusable else ""
        rows.append(c + (nxt, ""))
    default = buttons[-1][0] if buttons[-1][0] != "Cancel" else buttons[0][0]
    cancel = "Cancel" if any(b[0] == "Cancel" for b in buttons) else buttons[-1][0]
    dialog_row = (dialog, 50, 50, W, H, VISIBLE | 2, title, focusable[0], default, cancel)
    return dialog_row, rows


def table(folder, name, columns, types, keys, rows):
    with open(os.path.join(folder, name + ".idt"), "w", encoding="ascii", newline="\r\n") as f:
        f.write("\t".join(columns) + "\n" + "\t".join(types) + "\n" + "\t".join([name] + keys) + "\n")
        for row in rows:
            f.write("\t".join(str(cell) for cell in row) + "\n")


def main():
    folder, licences = sys.argv[1], sys.argv[2:]
    texts = [open(p, encoding="utf-8").read() for p in licences]
    title = "[ProductName] Setup"
    dialogs, controls = [], []
    d, c = page("LicenseDlg", title, "Licence",
                [("LicenseDlg", "Intro", "Text", 15, 30, 340, 12, LABEL, "",
                  "Envtune and the libraries it carries are licensed as follows."),
                 ("LicenseDlg", "LicenseText", "ScrollableText", 15, 45, 340, 160,
                  VISIBLE | ENABLED | SUNKEN, "", rtf(texts)),
                 ("LicenseDlg", "Accept", "CheckBox", 15, 212, 340, 16, VISIBLE | ENABLED,
                  "LicenseAccepted", "I &accept the terms of these licences")],
                [("Install", "&Install", VISIBLE), ("Cancel", "Cancel", VISIBLE | ENABLED)])
    dialogs.append(d); controls += c
    ends = [("ExitDlg", "Envtune is installed",
             "Envtune [ProductVersion] is installed. Start it from the Start menu: Envtune."),
            ("UserExitDlg", "Setup was cancelled", "Nothing was installed or changed."),
            ("FatalErrorDlg", "Setup failed",
             "Envtune was not installed: an error ended the setup, and what it had done was undone.")]
    # The same end page follows a removal from a full UI, which it then names instead.
    removed = [("ExitDlg", "RemovedHeading", "Text", 15, 10, 340, 18, LABEL & ~VISIBLE, "",
                "{\\EnvtuneHeading}Envtune is removed"),
               ("ExitDlg", "Removed", "Text", 15, 40, 340, 60, LABEL & ~VISIBLE, "",
                "Envtune [ProductVersion] is removed from this computer.")]
    for name, heading, text in ends:
        d, c = page(name, title, heading,
                    [(name, "Description", "Text", 15, 40, 340, 60, LABEL, "", text)]
                    + (removed if name == "ExitDlg" else []),
                    [("Finish", "&Finish", VISIBLE | ENABLED)])
        dialogs.append(d); controls += c

    table(folder, "Dialog",
          ["Dialog", "HCentering", "VCentering", "Width", "Height", "Attributes", "Title",
           "Control_First", "Control_Default", "Control_Cancel"],
          ["s72", "i2", "i2", "i2", "i2", "I4", "L128", "s50", "S50", "S50"], ["Dialog"], dialogs)
    table(folder, "Control",
          ["Dialog_", "Control", "Type", "X", "Y", "Width", "Height", "Attributes", "Property", "Text",
           "Control_Next", "Help"],
          ["s72", "s50", "s20", "i2", "i2", "i2", "i2", "I4", "S72", "L0", "S50", "L50"],
          ["Dialog_", "Control"], controls)
    events = [("LicenseDlg", "Install", "EndDialog", "Return", ACCEPTED, 1),
              ("LicenseDlg", "Cancel", "EndDialog", "Exit", "1", 1)]
    events += [(name, "Finish", "EndDialog", "Return", "1", 1) for name, *_ in ends]
    table(folder, "ControlEvent", ["Dialog_", "Control_", "Event", "Argument", "Condition", "Ordering"],
          ["s72", "s50", "s50", "s255", "S255", "I2"],
          ["Dialog_", "Control_", "Event", "Argument", "Condition"], events)
    table(folder, "ControlCondition", ["Dialog_", "Control_", "Action", "Condition"],
          ["s72", "s50", "s50", "s255"], ["Dialog_", "Control_", "Action", "Condition"],
          [("LicenseDlg", "Install", "Disable", "NOT (%s)" % ACCEPTED),
           ("LicenseDlg", "Install", "Enable", ACCEPTED)]
          + [("ExitDlg", control, action, REMOVING)
             for control, action in [("Heading", "Hide"), ("Description", "Hide"),
                                     ("RemovedHeading", "Show"), ("Removed", "Show")]])
    table(folder, "CheckBox", ["Property", "Value"], ["s72", "S64"], ["Property"], [("LicenseAccepted", "1")])
    table(folder, "TextStyle", ["TextStyle", "FaceName", "Size", "Color", "StyleBits"],
          ["s72", "s32", "i2", "I4", "I2"], ["TextStyle"],
          [("EnvtuneText", "Tahoma", 8, "", ""), ("EnvtuneHeading", "Tahoma", 10, "", 1)])
    table(folder, "UIText", ["Key", "Text"], ["s72", "L255"], ["Key"],
          [("bytes", "bytes"), ("KB", "KB"), ("MB", "MB"), ("GB", "GB")])
    # The licence only for a first install (not when removing or repairing); the end pages
    # after the script has run, been cancelled or failed.
    print("INSERT INTO `Property` (`Property`, `Value`) VALUES ('DefaultUIFont', 'EnvtuneText')")
    for action, condition, sequence in [("LicenseDlg", "NOT Installed", 1250), ("ExitDlg", "", -1),
                                        ("UserExitDlg", "", -2), ("FatalErrorDlg", "", -3)]:
        print("INSERT INTO `InstallUISequence` (`Action`, `Condition`, `Sequence`) VALUES ('%s', '%s', %d)"
              % (action, condition, sequence))


main()
