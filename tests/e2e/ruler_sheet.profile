# One emulated scanner with one simplex sheet of a quarter-inch ruler, re-fed for every scan.
device serial=PVXE2E-0030 bus=1 address=5
sheets count=1 sides=simplex front=ruler
