# One emulated scanner with one simplex sheet of pattern content.
device serial=PVXE2E-0003 bus=1 address=5
sheets count=1 sides=simplex front=pattern salt=6
