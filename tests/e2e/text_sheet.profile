# One emulated scanner with one simplex sheet of text, re-fed for every scan.
device serial=PVXE2E-0010 bus=1 address=5
sheets count=1 sides=simplex front=text
