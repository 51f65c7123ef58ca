# One emulated scanner with one simplex sheet of pattern content: one page a run.
device serial=PVXENV-0001 bus=1 address=5
sheets count=1 sides=simplex front=pattern salt=7
