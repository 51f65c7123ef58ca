# One emulated scanner that stops answering the release of its second sheet, which the
# driver sends while scanimage waits in sane_start for the next page.
device serial=PVXE2E-HUNGREL bus=1 address=5
sheets count=3 sides=duplex front=pattern rear=pattern salt=6
fault hang at=release after=1
