# One emulated scanner with one simplex sheet flat at level 0, re-fed for every scan.
device serial=PVXE2E-0020 bus=1 address=5
sheets count=1 sides=simplex front=flat:0
