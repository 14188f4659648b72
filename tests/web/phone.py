"""The page on a phone with a touch screen: the on-screen keys and the page's controls for a
thumb, the soft keyboard's text, the keys above the soft keyboard, and the phone on its side.
A part of the web page test (web_test.py), which it takes its helpers from."""
import tempfile
import time

import cdp

# The on-screen palmtop keys a touch screen shows, by their names.
PHONE_KEYS = ["F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "Esc", "Tab", "Alt", "Del", "BS", "Enter",
              "Left", "Up", "Down", "Right"]
PHONE = dict(width=390, height=844, deviceScaleFactor=3, mobile=True)


class Phone:
    def phone(self, url):
        """A phone with a touch screen, upright at two sizes and on its side: the on-screen keys
        and the page's controls big enough for a thumb, the soft keyboard's text (taps that move
        the caret and the selection, an input method's replacement, a field change between:
        no text is ever sent twice), and the keys above the soft keyboard."""
        browser = cdp.Chromium(self.args.chromium)
        try:
            client = browser.client
            page = client.new_page()
            page.call("Emulation.setDeviceMetricsOverride", **PHONE)
            page.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
            page.call("Emulation.setEmulatedMedia", features=[{"name": "pointer", "value": "coarse"},
                                                               {"name": "hover", "value": "none"}])
            page.call("Page.navigate", url=url)
            self.wait_program(page)
            time.sleep(0.2)
            self.page_shot("phone", page)
            names = page.evaluate("Array.from(document.querySelectorAll('#keys button')).filter(function(b) {"
                                  " return b.offsetWidth > 0; }).map(function(b) { return b.textContent; })")
            self.check(sorted(names) == sorted(PHONE_KEYS), "the phone shows the palmtop's keys as buttons", repr(names))
            small = ("Array.from(document.querySelectorAll('button, select')).filter(function(b) {"
                     " var r = b.getBoundingClientRect(); return r.width > 0 && (r.height < 44 || r.width < 44); })"
                     ".map(function(b) { var r = b.getBoundingClientRect(); return b.textContent.slice(0, 12) + ' ' +"
                     " r.width.toFixed(1) + 'x' + r.height.toFixed(1); })")
            self.check(not page.evaluate(small), "at 390 x 844 each key and each control of the page is 44 px or more each way",
                       repr(page.evaluate(small)))
            width = page.evaluate("document.getElementById('screen').getBoundingClientRect().width / "
                                  "document.documentElement.clientWidth")
            self.check(width >= 0.9, f"in portrait the picture spans {width:.0%} of the width")
            above = page.evaluate("document.getElementById('screen').getBoundingClientRect().top")
            self.check(above < 60, f"the screen starts {above:.0f} px from the top, the introduction below it")

            def tap(selector):
                box = page.evaluate(f"(function() {{ var r = document.querySelector('{selector}').getBoundingClientRect();"
                                    " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                point = [{"x": box[0], "y": box[1]}]
                page.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=point)
                page.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
                time.sleep(0.05)

            def tap_key(name):
                page.evaluate("Array.from(document.querySelectorAll('#keys button')).filter(function(b) {"
                              f" return b.textContent === '{name}'; }})[0].id = 'tapped'; true")
                tap("#tapped")
                page.evaluate("document.getElementById('tapped').id = ''; true")
                self.wait_program(page)

            def caret(start, end=None):   # as a tap or a long press on the screen moves it
                page.evaluate(f"document.getElementById('typing').setSelectionRange({start}, {end if end is not None else start});"
                              " true")

            def typed(text):
                page.call("Input.insertText", text=text)
                self.wait_program(page)

            box = "document.getElementById('typing').value"
            tap("#screen")
            self.check(page.evaluate("document.activeElement.id") == "typing",
                       "a tap on the screen focuses an editable element, for the soft keyboard",
                       page.evaluate("document.activeElement.id"))
            typed("66")
            self.check(self.focus_text(page) == "Page Length 66" and page.evaluate(box) == " ",
                       "the soft keyboard's text reaches the field, and the text box keeps none of it to announce",
                       repr((self.focus_text(page), page.evaluate(box))))
            tap_key("Tab")
            caret(0)
            typed("2")
            after_caret = self.focus_text(page)
            caret(0, 1)
            typed("5")
            self.check((after_caret, self.focus_text(page)) == ("Top Margin 2", "Top Margin 25"),
                       "66, Tab, a tap that moves the caret, 2, then a selection and 5: Top Margin 2, then 25",
                       repr((after_caret, self.focus_text(page))))
            # An input method composes 4, then 44, and puts 40 in its place.
            tap_key("Alt")
            typed("p")
            for text in ("4", "44"):
                page.call("Input.imeSetComposition", text=text, selectionStart=len(text), selectionEnd=len(text))
                self.wait_program(page)
            composing = self.focus_text(page)
            typed("40")
            self.check((composing, self.focus_text(page)) == ("Page Length 44", "Page Length 40"),
                       "an input method's replacement takes back only its own text", repr((composing, self.focus_text(page))))
            # A long text, four Up taps to another field, a tap on it, one digit.
            tap_key("Alt")
            typed("e")
            typed("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234")
            term = self.focus_text(page)
            for _ in range(4):
                tap_key("Up")
            caret(3)
            typed("7")
            self.check(term.startswith("Termination String ") and term.endswith("XYZ1234") and
                       self.focus_text(page) == "Page Length 7",
                       "30 characters in one field, four Up taps, a tap and 7: Page Length 7",
                       repr((term, self.focus_text(page))))
            # A soft keyboard's Backspace is an editing command on the element, with no key.
            caret(1)
            page.evaluate("document.execCommand('delete'); true")
            self.wait_program(page)
            typed("55")
            self.check(self.focus_text(page) == "Page Length 55", "a soft keyboard's Backspace reaches the field",
                       self.focus_text(page))
            # A tap at the box's very start puts the caret before all its text: a Backspace there
            # still takes back the field's last character.
            caret(0)
            time.sleep(0.1)
            page.evaluate("document.execCommand('delete'); true")
            self.wait_program(page)
            at_start = self.focus_text(page)
            typed("5")
            self.check(at_start == "Page Length 5", "with the caret tapped to the start a soft keyboard's Backspace reaches "
                       "the field too", at_start)
            tap_key("Tab")
            tap_key("Alt")
            focus_after_tab = self.focus_text(page)
            typed("p")
            self.check(focus_after_tab == "Top Margin 25" and self.focus_text(page) == "Page Length 55",
                       "the on-screen Tab moves on, Alt then p goes back to Page Length",
                       repr((focus_after_tab, self.focus_text(page))))
            # With the soft keyboard up the visual viewport is the part above it: the keys and the
            # status line stay in it, and the screen above them.
            page.call("Emulation.setDeviceMetricsOverride", **dict(PHONE, width=360, height=640, deviceScaleFactor=2))
            page.wait_for("document.documentElement.clientWidth === 360", timeout=5)
            time.sleep(0.2)
            self.check(not page.evaluate(small), "at 360 x 640 too", repr(page.evaluate(small)))
            page.evaluate("window.realViewport = window.visualViewport;"
                          " Object.defineProperty(window, 'visualViewport', { configurable: true, value: {"
                          " width: 360, height: 380, offsetTop: 0, offsetLeft: 0, pageTop: 0, scale: 1 } });"
                          " window.dispatchEvent(new Event('resize')); true")
            time.sleep(0.2)
            self.page_shot("phone-keyboard", page)
            hidden = page.evaluate("Array.from(document.querySelectorAll('#keys button, #status, #screen')).filter(function(b) {"
                                   " var r = b.getBoundingClientRect(); return r.top < 0 || r.bottom > 380.5; })"
                                   ".map(function(b) { return b.textContent || b.id; })")
            self.check(not hidden, "with a soft keyboard over the lower 260 px the keys, the status and the screen are above it",
                       repr(hidden))
            overlap = page.evaluate("document.getElementById('screen').getBoundingClientRect().bottom <="
                                    " document.querySelector('#keys button').getBoundingClientRect().top")
            self.check(overlap, "and the keys do not cover the screen")
            page.evaluate("Object.defineProperty(window, 'visualViewport', { configurable: true, value: window.realViewport });"
                          " window.dispatchEvent(new Event('resize')); true")
            self.check(page.evaluate("!document.body.classList.contains('keyboard') && window.scrollY === 0"),
                       "with the keyboard down again the keys are back below the screen, the page where it was")
            page.call("Emulation.setDeviceMetricsOverride", **PHONE)
            folder = tempfile.mkdtemp(dir=self.work, prefix="downloads-")
            client.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=folder)
            for name in ("F10", "F3"):
                tap_key(name)
            note = self.downloaded(folder, "NOTE.ENV")
            self.check(note[80:82] == bytes([55, 0]), "on-screen F10 and F3 save Page Length 55", note[80:82].hex(" "))
            self.page_shot("phone-saved", page)
            page.call("Emulation.setDeviceMetricsOverride", **dict(PHONE, width=PHONE["height"], height=PHONE["width"]))
            page.wait_for("document.documentElement.clientWidth === 844", timeout=5)
            time.sleep(0.3)
            self.page_shot("phone-landscape", page)
            below = page.evaluate("Array.from(document.querySelectorAll('#keys button, #status, #screen')).filter(function(b) {"
                                  " var r = b.getBoundingClientRect(); return r.top < 0 || r.bottom > window.innerHeight; }).length")
            self.check(page.evaluate("page.scale") % 1 == 0 and below == 0,
                       "on its side the phone shows the screen at a whole scale and every key in view",
                       repr((page.evaluate("page.scale"), below)))
            gone = page.evaluate("['title', 'about'].filter(function(id) {"
                                 " return getComputedStyle(document.getElementById(id)).display === 'none'; })")
            self.check(not gone, "on its side the page keeps its heading and its notes (why it has no offline copy "
                       "among them) for a screen reader", repr(gone))
            # Back from the back-forward cache after another tab took drive C: meanwhile (its id
            # written, this one asleep): this tab stops at once, not at its next save.
            page.evaluate("window.dispatchEvent(new PageTransitionEvent('pagehide', { persisted: true }));"
                          " localStorage.setItem('envtune.drive', 'another tab');"
                          " window.dispatchEvent(new PageTransitionEvent('pageshow', { persisted: true })); true")
            self.check(page.evaluate("page.driveLost && !document.getElementById('elsewhere').hidden"),
                       "a page back from the back-forward cache whose drive another tab took says it has stopped")
        finally:
            browser.close()
