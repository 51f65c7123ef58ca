# The second sheet is stapled: the scanner stops part way through its front side.
device serial=PVXE2E-0008 bus=1 address=5
sheets count=3 sides=simplex front=pattern salt=5
fault staple sheet=2 offset=5000
