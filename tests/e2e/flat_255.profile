# One emulated scanner with one simplex sheet flat at level 255, re-fed for every scan.
device serial=PVXE2E-0023 bus=1 address=5
sheets count=1 sides=simplex front=flat:255
