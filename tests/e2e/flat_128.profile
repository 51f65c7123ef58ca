# One emulated scanner with one simplex sheet flat at level 128, re-fed for every scan.
device serial=PVXE2E-0022 bus=1 address=5
sheets count=1 sides=simplex front=flat:128
