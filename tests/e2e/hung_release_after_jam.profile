# One emulated scanner that jams inside its second sheet and then never answers that
# sheet's release: scanimage's own stop of the failed page waits for the sheet's end.
device serial=PVXE2E-JAMHUNG bus=1 address=5
sheets count=3 sides=duplex front=pattern rear=pattern salt=6
fault jam sheet=2 side=front offset=50000
fault hang at=release after=1
